/*
 * Brings up the accessibility bus as child processes on a given session bus, then drives a Python
 * client of it through pipes. The session's constructor runs in a fixed order: launcher, wait for
 * the bus address, registry, status properties. The first step that fails sets error_ and returns,
 * which is what turns ok() false. A client copies the session's environment, so its session has to
 * be constructed first. From then on each command is one line written and one line of JSON read
 * back.
 */
#include "tests/support/AtSpiSession.h"

#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace testsupport {
namespace {

// Returns without waiting for the start, so the callers check waitForStarted() themselves. The
// modifier runs in the child between fork and exec, where only simple system calls are allowed;
// the death signal it sets survives the exec.
std::unique_ptr<QProcess> Spawn(const QProcessEnvironment &env, const QString &program, const QStringList &args)
{
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->setProcessEnvironment(env);
    // Error output must stay out of standard output, which ask() parses line by line as JSON.
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, args);
    return process;
}

// The pointer is null when the constructor gave up before that program's turn. A program that
// ignores SIGTERM for 5 seconds is killed.
void Stop(std::unique_ptr<QProcess> &process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(2000);
    }
}

// A bounded call of gdbus on the session bus of `env`; true when it succeeded.
bool Gdbus(const QProcessEnvironment &env, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess gdbus;
    gdbus.setProcessEnvironment(env);
    gdbus.start(QStringLiteral("gdbus"), args);
    if (!gdbus.waitForFinished(5000)) {
        gdbus.kill();
        gdbus.waitForFinished(1000);
        return false;
    }
    if (out)
        *out = gdbus.readAllStandardOutput();
    // A crashed gdbus has no meaningful exit code, so the exit status is tested first.
    return gdbus.exitStatus() == QProcess::NormalExit && gdbus.exitCode() == 0;
}

} // namespace

AtSpiSession::AtSpiSession(const QString &busAddress, QProcessEnvironment base) : env_(std::move(base))
{
    // Replaces any bus address in the base environment, so that launcher, registry, gdbus and
    // client all meet on the same bus.
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    // Settings stay in each process's memory instead of reaching the user's stored ones.
    env_.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    launcher_ = Spawn(env_, QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
    if (!launcher_->waitForStarted(5000)) {
        error_ = QStringLiteral("at-spi-bus-launcher did not start");
        return;
    }
    // The launcher owns org.a11y.Bus once the accessibility bus is up.
    const QStringList getAddress = {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                                    QStringLiteral("org.a11y.Bus"), QStringLiteral("--object-path"),
                                    QStringLiteral("/org/a11y/bus"), QStringLiteral("--method"),
                                    QStringLiteral("org.a11y.Bus.GetAddress")};
    // Checked only between attempts: a gdbus call that hangs near the end can add its own 5 second
    // bound and the kill.
    const QDeadlineTimer deadline(15000);
    QByteArray address;
    while (!Gdbus(env_, getAddress, &address) && !deadline.hasExpired())
        QThread::msleep(50);
    // After a timeout the address is still empty and fails here too. gdbus prints the reply as a
    // tuple, hence a search and not a prefix test.
    if (!address.contains("unix:")) {
        error_ = QStringLiteral("the accessibility bus did not come up");
        return;
    }
    registry_ = Spawn(env_, QStringLiteral("/usr/libexec/at-spi2-registryd"), {QStringLiteral("--use-gnome-session=false")});
    if (!registry_->waitForStarted(5000)) {
        error_ = QStringLiteral("at-spi2-registryd did not start");
        return;
    }
    // Switched on as a desktop does when a screen reader runs: programs that
    // start from now on offer their objects.
    for (const char *property : {"IsEnabled", "ScreenReaderEnabled"}) {
        // Properties.Set takes a variant, which gdbus writes as <true>; a bare true would be a
        // plain boolean.
        if (!Gdbus(env_, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                          QStringLiteral("org.a11y.Bus"), QStringLiteral("--object-path"), QStringLiteral("/org/a11y/bus"),
                          QStringLiteral("--method"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                          QStringLiteral("org.a11y.Status"), QString::fromLatin1(property), QStringLiteral("<true>")})) {
            error_ = QStringLiteral("org.a11y.Status could not be switched on");
            return;
        }
    }
}

AtSpiSession::~AtSpiSession()
{
    // Reverse of the start order: the registry leaves while its bus is still there.
    Stop(registry_);
    Stop(launcher_);
}

AtSpiClient::AtSpiClient(const AtSpiSession &session)
    : process_(Spawn(session.environment(), QStringLiteral("/usr/bin/python3"),
                     {sourcePath(QStringLiteral("tests/support/atspi_client.py"))}))
{
    // The greeting must be read here, or the first real ask() would take it for its answer.
    // Without it the error object has no "ready", which reads as false.
    ready_ = process_->waitForStarted(5000) && ask(QString(), 20000).value(QStringLiteral("ready")).toBool();
}

AtSpiClient::~AtSpiClient()
{
    if (process_->state() == QProcess::Running) {
        process_->write("quit\n");
        process_->closeWriteChannel();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
    }
}

QJsonObject AtSpiClient::ask(const QString &command, int timeoutMs)
{
    // An empty command only reads: the greeting the client starts with.
    if (!command.isEmpty())
        process_->write(command.toUtf8() + '\n');
    const QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of 1 to 200 ms: with 10000 ms left it waits 200, with 50 left it waits 50.
    // Each slice looks at the process state again, so a client that died ends the wait early.
    while (!process_->canReadLine() && !deadline.hasExpired() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime()))));
    // Tests the buffer and not the process, since a client that has exited may have left a
    // complete line.
    if (!process_->canReadLine())
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("error"), QStringLiteral("no answer to '%1': %2").arg(command, errors())}};
    // A line that is not a JSON object becomes an empty object, whose "ok" reads as false.
    return QJsonDocument::fromJson(process_->readLine()).object();
}

QJsonObject AtSpiClient::askUntil(const QString &command, const std::function<bool(const QJsonObject &)> &until,
                                  int timeoutMs)
{
    // Bounds the repeats, not a single ask(), which may take its own 10 seconds. The command is
    // sent at least once, and error answers are passed to the predicate as well.
    const QDeadlineTimer deadline(timeoutMs);
    QJsonObject answer = ask(command);
    while (!until(answer) && !deadline.hasExpired()) {
        QThread::msleep(100);
        answer = ask(command);
    }
    return answer;
}

QString AtSpiClient::errors()
{
    // Reading empties the buffer: text already quoted in a failed ask() is not returned again.
    return QString::fromUtf8(process_->readAllStandardError());
}

} // namespace testsupport
