/*
 * Runs a headless phoc in a temporary runtime folder and lets tests reach it through its socket.
 * The constructor blocks until a screenshot succeeds; otherwise it leaves a reason in error_,
 * which keeps isRunning() false for the object's life. Clients get the socket through
 * environment() or applyToThisProcess(), and screenshot() runs grim as one more client. The
 * destructor stops the compositor before the member holding its folder is destroyed.
 */
#include "tests/support/WaylandDesktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

WaylandDesktop::WaylandDesktop() : compositor_(std::make_unique<QProcess>())
{
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // Without these two, phoc and what it starts cannot find the desktop the test was launched
    // from.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    compositor_->setProcessEnvironment(env);
    compositor_->setStandardOutputFile(QProcess::nullDevice());
    compositor_->setStandardErrorFile(QProcess::nullDevice());
    // The kernel ties this signal to the thread that started the child, not to the whole process,
    // so create the desktop on a thread that outlives it.
    compositor_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    compositor_->start(QStringLiteral("phoc"), {});
    if (!compositor_->waitForStarted(5000)) {
        error_ = QStringLiteral("phoc does not start: ") + compositor_->errorString();
        return;
    }
    // Ready once its socket is there and a client gets an answer.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && compositor_->state() == QProcess::Running) {
        // The deadline is checked only between tries, and grim alone may take 10 s: a try begun at
        // 19 s can end near 30 s.
        if (QFileInfo::exists(socket()) && !screenshot().isNull())
            return;
        // Serves as the pause between tries and returns early if phoc exits, which also ends the
        // loop.
        compositor_->waitForFinished(100);
    }
    error_ = QStringLiteral("phoc did not come up");
}

WaylandDesktop::~WaylandDesktop()
{
    if (compositor_->state() != QProcess::NotRunning) {
        compositor_->terminate();
        if (!compositor_->waitForFinished(5000)) {
            compositor_->kill();
            compositor_->waitForFinished(2000);
        }
    }
}

bool WaylandDesktop::isRunning() const
{
    // A phoc that missed the deadline may still be running, so the process state alone is not
    // enough.
    return error_.isEmpty() && compositor_->state() == QProcess::Running;
}

QString WaylandDesktop::socket() const
{
    return runtime_.filePath(QStringLiteral("wayland-0"));
}

QProcessEnvironment WaylandDesktop::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

void WaylandDesktop::applyToThisProcess() const
{
    qputenv("WAYLAND_DISPLAY", socket().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qunsetenv("DISPLAY");
}

QImage WaylandDesktop::screenshot() const
{
    QProcess grim;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), socket());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    grim.setProcessEnvironment(env);
    grim.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    grim.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")});
    // A grim that cannot be started also ends up here, since waitForFinished() then fails.
    if (!grim.waitForFinished(10000) || grim.exitStatus() != QProcess::NormalExit || grim.exitCode() != 0) {
        grim.kill();
        grim.waitForFinished(1000);
        return {};
    }
    return QImage::fromData(grim.readAllStandardOutput(), "PNG");
}

} // namespace testsupport
