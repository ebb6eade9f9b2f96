/*
 * Launches a built program as a child process with an environment made up once, in the
 * constructor, and judges how it ended. The first run and any second copy use that same stored
 * environment, so both see the same home, bus and settings host. The state and exit code kept by
 * the one process object answer the later checks.
 */
#include "tests/support/PlayerProcess.h"

#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <QFile>

#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

PlayerProcess::PlayerProcess(Setup setup)
    : program_(setup.program)
    , forward_(setup.forwardConsole)
    , user_(setup.user)
    , process_(std::make_unique<QProcess>())
{
    homePath_ = setup.home.isEmpty() ? home_.path() : setup.home;
    env_ = playerEnvironment(setup.base, homePath_);
    env_.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
    env_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                setup.busAddress.isEmpty() ? QStringLiteral("disabled:") : setup.busAddress);
    if (setup.settingsHost.isEmpty())
        env_.remove(QStringLiteral("LUMO_TEST_SETTINGS_HOST"));
    else
        env_.insert(QStringLiteral("LUMO_TEST_SETTINGS_HOST"), setup.settingsHost);
    if (setup.nullAudio)
        env_.insert(QStringLiteral("LUMO_AUDIO_OUTPUT"), QStringLiteral("null"));
    else
        env_.remove(QStringLiteral("LUMO_AUDIO_OUTPUT"));
    // A normal run: the console quiet, as a user's.
    env_.remove(QStringLiteral("LUMO_DEBUG"));
    // Changes the owner of the folder itself, not of what is in it. A failure only warns, and
    // construction goes on.
    if (user_ >= 0) {
        // Its home must be its own.
        const QByteArray home = QFile::encodeName(homePath_);
        if (::chown(home.constData(), uid_t(user_), gid_t(user_)) != 0)
            qWarning("cannot hand the player's home to user %d", user_);
    }
    // Runs last, so its changes win over every value set above.
    if (setup.adjust)
        setup.adjust(env_);
}

PlayerProcess::~PlayerProcess()
{
    // The child must be gone before the members go: the temporary home is removed with them.
    if (isRunning()) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString PlayerProcess::programPath() const
{
    return program_.contains(QLatin1Char('/')) ? program_ : QStringLiteral(LUMO_BINARY_DIR "/bin/") + program_;
}

bool PlayerProcess::start(int timeoutMs)
{
    process_->setProcessEnvironment(env_);
    process_->setProcessChannelMode(forward_ ? QProcess::ForwardedChannels : QProcess::MergedChannels);
    const int user = user_;
    process_->setChildProcessModifier([user] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Groups go first and the user id last, since after setuid the process may no longer
        // change its groups. A child that cannot switch leaves with 127 before the program is run.
        if (user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(user)) != 0 || ::setuid(uid_t(user)) != 0))
            ::_exit(127);
    });
    process_->start(programPath(), {});
    return process_->waitForStarted(timeoutMs);
}

int PlayerProcess::runAgain(int timeoutMs, QByteArray *console, const QStringList &arguments) const
{
    QProcess again;
    again.setProcessEnvironment(env_);
    again.setProcessChannelMode(console ? QProcess::MergedChannels : QProcess::ForwardedChannels);
    again.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    again.start(programPath(), arguments);
    // Also false when the program could not be started, so that gives -1 too.
    if (!again.waitForFinished(timeoutMs)) {
        again.kill();
        again.waitForFinished(2000);
        return -1;
    }
    if (console)
        *console = again.readAll();
    return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
}

bool PlayerProcess::endsCleanly(int timeoutMs)
{
    // Asked first because waitForFinished returns false for a process that has already ended.
    if (isRunning() && !process_->waitForFinished(timeoutMs))
        return false;
    return process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
}

QByteArray PlayerProcess::console()
{
    // readAll empties the process's buffer, so the pieces are gathered and each call returns the
    // whole output so far.
    if (!forward_)
        console_ += process_->readAll();
    return console_;
}

QString PlayerProcess::describe() const
{
    if (isRunning())
        return QStringLiteral("%1 still runs").arg(QFileInfo(programPath()).fileName());
    if (process_->exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 crashed").arg(QFileInfo(programPath()).fileName());
    return QStringLiteral("%1 ended with status %2").arg(QFileInfo(programPath()).fileName()).arg(process_->exitCode());
}

} // namespace testsupport
