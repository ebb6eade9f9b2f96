#include "platform/media/EngineProcess.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {
// A helper that does not leave within this after its input closed is killed.
constexpr int kEndGraceMs = 2000;
}

EngineProcess::EngineProcess(const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
    , m_program(defaultProgram())
{
    // Its messages go where the player's own go: nowhere in a normal run, to
    // the console with LUMO_DEBUG.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &EngineProcess::readEvents);
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(kEndGraceMs);
    connect(&m_killTimer, &QTimer::timeout, &m_process, &QProcess::kill);
    connect(&m_process, &QProcess::finished, this, [this] {
        m_killTimer.stop();
        m_pending.clear();
        m_skipping = false;
        const bool asked = m_ending;
        m_ending = false;
        if (!asked)
            emit lost();
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qWarning("lumo: the sound engine %s could not start: %s", qPrintable(m_program),
                     qPrintable(m_process.errorString()));
            m_ending = false;
            emit missing();
        }
    });
}

EngineProcess::~EngineProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_ending = true;
        m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QString EngineProcess::defaultProgram()
{
    // The folder of the running program, as the settings download finds its helper.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return self.canonicalFilePath().section(QLatin1Char('/'), 0, -2) + QStringLiteral("/lumoplayer-engine");
}

bool EngineProcess::start()
{
    if (m_process.state() != QProcess::NotRunning && m_ending) {
        // Still leaving (its input is closed): it is gone within moments.
        if (!m_process.waitForFinished(500)) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }
    if (isRunning())
        return true;
    m_pending.clear();
    m_skipping = false;
    m_ending = false;
    QStringList arguments = m_arguments;
    // The helper ends when this process does (its parent-death signal), and
    // refuses to start under anybody else.
    arguments << QStringLiteral("--player-pid") << QString::number(QCoreApplication::applicationPid());
    m_process.start(m_program, arguments);
    return m_process.state() != QProcess::NotRunning;
}

void EngineProcess::end()
{
    if (!isRunning())
        return;
    m_ending = true;
    m_process.closeWriteChannel();
    m_killTimer.start();
}

void EngineProcess::abandon()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_ending = true;
    m_process.kill();
}

void EngineProcess::send(const engineprotocol::CommandLine &command)
{
    if (isRunning())
        m_process.write(QByteArray::fromStdString(engineprotocol::format(command)) + '\n');
}

void EngineProcess::readEvents()
{
    m_pending += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        if (std::exchange(m_skipping, false))
            continue; // the rest of a line too long to be an event
        const std::optional<engineprotocol::EventLine> parsed =
            engineprotocol::parseEvent(std::string_view(line.constData(), std::size_t(line.size())));
        if (parsed && parsed->id != 0)
            emit event(*parsed);
    }
    if (std::size_t(m_pending.size()) > engineprotocol::MaxEventBytes) { // no event is that long
        m_pending.clear();
        m_skipping = true;
    }
}
