#include "platform/page/PageHost.h"

#include "platform/base/ProgramFiles.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

namespace {
QString &programPath()
{
    static QString path;
    return path;
}

// How long a helper told to quit may take before it is killed.
constexpr int QuitGraceMs = 5000;
} // namespace

PageHost::PageHost(quintptr parentWindow, QString plugin, QObject *parent)
    : QObject(parent), parentWindow_(parentWindow), plugin_(std::move(plugin))
{
}

PageHost::~PageHost()
{
    if (!process_)
        return;
    // The helper quits when its input closes; it is not waited for here, so
    // that the player's window never stalls behind the engine's shutdown.
    // The application object adopts the process: should the program end
    // before the helper does, the process is still ended and freed with it.
    QProcess *process = process_;
    process->disconnect(this);
    process->setParent(QCoreApplication::instance());
    process->closeWriteChannel();
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    connect(process, &QProcess::errorOccurred, process, &QObject::deleteLater);
    QTimer::singleShot(QuitGraceMs, process, [process] { process->kill(); });
}

void PageHost::setProgram(const QString &path) { programPath() = path; }

QString PageHost::program()
{
    if (!programPath().isEmpty())
        return programPath();
    return BesideProgram(QStringLiteral("lumoplayer-page"));
}

bool PageHost::isRunning() const { return process_ != nullptr; }

qint64 PageHost::processId() const { return process_ ? process_->processId() : 0; }

void PageHost::start()
{
    if (process_)
        return;
    ready_ = false;
    QStringList arguments = {
        QStringLiteral("--parent-window"), QString::number(parentWindow_),
        QStringLiteral("--page-plugin"), plugin_,
        QStringLiteral("--place"), pagehost::geometryText(geometry_),
        // The helper ends with the process named here, however that ends.
        QStringLiteral("--player-pid"), QString::number(QCoreApplication::applicationPid()),
    };
    // The engine reads its sandbox switch from the command line of the
    // process it runs in.
    if (QCoreApplication::arguments().contains(QStringLiteral("--no-sandbox")))
        arguments << QStringLiteral("--no-sandbox");
    process_ = new QProcess(this);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its window is placed in ours, which only X11 allows: it runs there
    // whatever the session would pick for it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process_->setProcessEnvironment(env);
    connect(process_, &QProcess::readyReadStandardOutput, this, &PageHost::readEvents);
    connect(process_, &QProcess::finished, this, &PageHost::ended);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        qWarning("guide page not shown: cannot start %s", qPrintable(program()));
        process_->deleteLater();
        process_ = nullptr;
        emit unavailable();
    });
    process_->start(program(), arguments);
}

void PageHost::Navigate(const QString &url)
{
    start();
    send(pagehost::Navigate, url.toUtf8());
}

void PageHost::Refresh()
{
    start();
    send(pagehost::Refresh);
}

void PageHost::setGeometry(const QRect &geometry)
{
    if (geometry == geometry_)
        return;
    geometry_ = geometry;
    send(pagehost::Geometry, pagehost::geometryText(geometry).toLatin1());
}

void PageHost::send(const QByteArray &command, const QByteArray &argument)
{
    if (!process_)
        return;
    process_->write(command + ' ' + argument.toPercentEncoding() + '\n');
}

void PageHost::readEvents()
{
    while (process_ && process_->canReadLine()) {
        const QByteArray line = process_->readLine().trimmed();
        const qsizetype space = line.indexOf(' ');
        const QByteArray event = space < 0 ? line : line.left(space);
        if (event == pagehost::Ready)
            ready_ = true;
        else if (event == pagehost::Lost)
            emit lost();
        else if (event == pagehost::Shown && space > 0)
            emit shown(QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1))));
    }
}

void PageHost::ended()
{
    const bool unavailable = process_->exitStatus() == QProcess::NormalExit
        && process_->exitCode() == pagehost::ExitEngineUnavailable;
    process_->deleteLater();
    process_ = nullptr;
    if (unavailable)
        emit this->unavailable();
    else
        emit lost();
}

QString pagehost::geometryText(const QRect &geometry)
{
    return QStringLiteral("%1,%2,%3,%4").arg(geometry.x()).arg(geometry.y()).arg(geometry.width()).arg(geometry.height());
}

QRect pagehost::geometryFromText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return {};
    }
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}
