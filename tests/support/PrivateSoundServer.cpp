/*
 * Runs a pulseaudio process on a socket in a temporary folder and learns its state by running
 * pactl and reading the text it prints. The constructor prepares the folder and client
 * configuration before it starts the server, and both the server and each pactl run get the same
 * environment. Restarting keeps the folder, so the address that clients were given stays valid.
 */
#include "tests/support/PrivateSoundServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

PrivateSoundServer::PrivateSoundServer()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no folder for the sound server");
        return;
    }
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile conf(m_dir.filePath(QStringLiteral("client.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write("autospawn = no\n") < 0) {
        m_error = QStringLiteral("no client configuration");
        return;
    }
    // Closing writes out the buffered text, so the file is complete before a client reads it.
    conf.close();
    start();
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

QString PrivateSoundServer::address() const
{
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

void PrivateSoundServer::applyToThisProcess() const
{
    // Changes the calling process's own environment, so only what reads it afterwards, or is
    // started afterwards, sees the values.
    qputenv("PULSE_SERVER", address().toUtf8());
    qputenv("PULSE_CLIENTCONFIG", m_dir.filePath(QStringLiteral("client.conf")).toUtf8());
}

QProcessEnvironment PrivateSoundServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home and runtime folders all point to the temporary folder, which keeps the user's own sound
    // configuration and state out of the test.
    for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH"})
        env.insert(QString::fromLatin1(name), m_dir.path());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // pactl's words are read here
    env.insert(QStringLiteral("PULSE_SERVER"), address());
    env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), m_dir.filePath(QStringLiteral("client.conf")));
    return env;
}

bool PrivateSoundServer::start()
{
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(environment());
    m_server->setStandardOutputFile(QProcess::nullDevice());
    // Append keeps the log of the earlier server after a restart.
    m_server->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
    m_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With -n the default script is not loaded, so the two modules named here are what the server
    // starts with. An idle time of -1 keeps it alive while no client is connected. The socket path
    // must match address().
    m_server->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--realtime=no"),
                     QStringLiteral("--high-priority=no"), QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_dir.filePath(QStringLiteral("native")),
                     QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=test rate=48000")});
    if (!m_server->waitForStarted(5000)) {
        m_error = QStringLiteral("pulseaudio does not start: ") + m_server->errorString();
        return false;
    }
    // Ready once it answers a client.
    const QDeadlineTimer deadline(20000);
    // Ends early if the server process dies. The deadline is checked between attempts, and one
    // attempt may itself take up to 5 seconds.
    while (!deadline.hasExpired() && m_server->state() == QProcess::Running) {
        if (pactl({QStringLiteral("info")}).contains("Server Name"))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("pulseaudio did not come up (see %1/server.log)").arg(m_dir.path());
    return false;
}

void PrivateSoundServer::stop()
{
    // Covers a server that was never made, as when the constructor gave up early, and one that has
    // already ended.
    if (!m_server || m_server->state() == QProcess::NotRunning)
        return;
    freeze(false); // a frozen server would not hear the request to end
    m_server->terminate();
    // Up to 5 seconds for an orderly end, then it is killed, so that the server is gone before a
    // restart reuses its socket path.
    if (!m_server->waitForFinished(5000)) {
        m_server->kill();
        m_server->waitForFinished(2000);
    }
}

bool PrivateSoundServer::restart()
{
    stop();
    // A killed server can leave its socket file behind, which would be in the way of the new one.
    QFile::remove(m_dir.filePath(QStringLiteral("native")));
    return start();
}

QByteArray PrivateSoundServer::pactl(const QStringList &arguments) const
{
    QProcess pactl;
    pactl.setProcessEnvironment(environment());
    pactl.start(QStringLiteral("pactl"), arguments);
    // A pactl that cannot start or takes too long gives empty output, which the callers read as no
    // answer, no clients or no streams.
    if (!pactl.waitForFinished(5000)) {
        pactl.kill();
        pactl.waitForFinished(1000);
        return {};
    }
    return pactl.readAllStandardOutput();
}

QStringList PrivateSoundServer::clients() const
{
    // "application.name = "NAME"" of each client.
    QStringList names;
    for (const QByteArray &line : pactl({QStringLiteral("list"), QStringLiteral("clients")}).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        // The prefix is 19 characters long, so a line application.name = "demo" leaves "demo" in
        // quotes, and removing the quotes gives demo.
        if (trimmed.startsWith("application.name = "))
            names << QString::fromUtf8(trimmed.mid(19)).remove(QLatin1Char('"'));
    }
    return names;
}

bool PrivateSoundServer::playing() const
{
    // The short list has one line for each stream and is empty when there is none.
    return !pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}).trimmed().isEmpty();
}

QString PrivateSoundServer::sinkInputs() const
{
    return QString::fromUtf8(pactl({QStringLiteral("list"), QStringLiteral("sink-inputs")}));
}

bool PrivateSoundServer::setStreamVolume(int percent) const
{
    const QByteArray list = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    // The index is the first tab-separated field of the first line: a line starting with 7, a tab
    // and 0 gives 7. An empty list gives an empty field, and so false below.
    const QByteArray index = list.trimmed().split('\t').value(0);
    if (index.isEmpty())
        return false;
    pactl({QStringLiteral("set-sink-input-volume"), QString::fromLatin1(index), QString::number(percent) + QLatin1Char('%')});
    return true;
}

void PrivateSoundServer::freeze(bool frozen) const
{
    // processId() is 0 when nothing runs, and kill with pid 0 would signal the test's own process
    // group.
    if (m_server && m_server->processId() > 0)
        ::kill(pid_t(m_server->processId()), frozen ? SIGSTOP : SIGCONT);
}
