/*
 * Runs a private Xvfb, and on request trayer, and drives them with command-line tools.
 * startServer() walks the display numbers until a server of its own answers; the number it keeps
 * in m_number feeds display() and environment(), which point the children at that server. spawn()
 * starts the two long-lived processes, while run() carries the short tools behind the screenshots,
 * window searches and icon lookups. The tray host is stopped before the server it draws on.
 */
#include "tests/support/XvfbDesktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

namespace {

// Both ends are tried, so the search covers 50 numbers, :50 to :99.
constexpr int FirstDisplay = 50;
constexpr int LastDisplay = 99;

// Only a first sieve: another server can take the number between this look and our start, which is
// why startServer() checks the lock's owner afterwards. A leftover lock file counts as taken too.
bool displayLooksTaken(int n)
{
    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
        || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n));
}

// The pid written into the server's lock file, or 0.
qint64 lockOwner(int n)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
    if (!lock.open(QIODevice::ReadOnly))
        return 0;
    // The number is padded with spaces and ends in a newline, hence the trim. Text that is no
    // number gives 0, which matches no running server's pid.
    return lock.readAll().trimmed().toLongLong();
}

// Accepts null and a process that has already ended. May block for about 3 s: 2 s for a orderly
// end, then 1 s after the kill.
void stopProcess(QProcess *p)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(2000)) {
        p->kill();
        p->waitForFinished(1000);
    }
}

} // namespace

XvfbDesktop::XvfbDesktop(TrayHost tray, int width, int height)
    : m_wantTray(tray == WithTray)
{
    // m_wantTray stays set when trayer fails, so isRunning() then reports false although the
    // server is up.
    if (startServer(width, height) && m_wantTray)
        startTray();
}

XvfbDesktop::~XvfbDesktop()
{
    stopTray();
    stopProcess(m_server.get());
}

// The caller owns the returned process. It has only been asked to start, so waitForStarted() must
// be checked before relying on it.
QProcess *XvfbDesktop::spawn(const QString &program, const QStringList &args) const
{
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments(args);
    p->setProcessEnvironment(environment());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    // End with the test: a crashed or killed test must not leave a server
    // behind. SIGTERM lets Xvfb remove its lock file and socket on the way out.
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p->start();
    return p;
}

bool XvfbDesktop::startServer(int width, int height)
{
    const QString screen = QStringLiteral("%1x%2x24").arg(width).arg(height);
    for (int n = FirstDisplay; n <= LastDisplay; ++n) {
        if (displayLooksTaken(n))
            continue;
        // Set before the spawn, because display() and environment() read it for the server's
        // arguments and for the xdotool check.
        m_number = n;
        // No reset when the last client leaves: a reset re-creates the
        // server's socket, and a client that connects meanwhile (the tray
        // host right after the readiness check below, a player) is refused
        // ("cannot open display") now and then on a busy machine.
        std::unique_ptr<QProcess> server(spawn(QStringLiteral("Xvfb"),
            {display(), QStringLiteral("-screen"), QStringLiteral("0"), screen,
             QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")}));
        // Another number would not help a program that cannot be launched, so the search ends here
        // instead of going on.
        if (!server->waitForStarted(3000)) {
            m_error = QStringLiteral("Xvfb does not start: ") + server->errorString();
            m_number = -1;
            return false;
        }
        // Ready when the lock file names our server (another test may have won
        // the race for this number), its socket exists and a client gets in.
        const QDeadlineTimer deadline(10000);
        bool ready = false;
        while (!deadline.hasExpired() && server->state() == QProcess::Running) {
            // The two file checks come first, so no xdotool is started until they hold.
            if (lockOwner(n) == server->processId()
                && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                && xdotool({QStringLiteral("getdisplaygeometry")}, 2000).ok()) {
                ready = true;
                break;
            }
            // The pause between tries; it is cut short when the server exits, for instance because
            // another one holds the number, and the next number gets its turn.
            server->waitForFinished(50);
        }
        if (ready) {
            // m_server is set only for a server that has answered, so startTray() can take a
            // non-null pointer as a successful start. An error left by an earlier number no longer
            // matters.
            m_server = std::move(server);
            m_error.clear();
            return true;
        }
        stopProcess(server.get());
        m_error = QStringLiteral("Xvfb did not come up on :%1").arg(n);
    }
    m_number = -1;
    // Still empty only when every number looked taken; otherwise the failure of the last number
    // tried is kept.
    if (m_error.isEmpty())
        m_error = QStringLiteral("no free display number");
    return false;
}

bool XvfbDesktop::startTray(int timeoutMs)
{
    if (!m_server)
        return false;
    // From here on isRunning() demands the tray host as well, even if the start below fails.
    m_wantTray = true;
    if (m_tray && m_tray->state() == QProcess::Running)
        return true;
    m_tray.reset(spawn(QStringLiteral("trayer"),
        {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"), QStringLiteral("right"),
         QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("24"),
         QStringLiteral("--SetDockType"), QStringLiteral("true"), QStringLiteral("--transparent"),
         QStringLiteral("false")}));
    if (!m_tray->waitForStarted(3000)) {
        m_error = QStringLiteral("trayer does not start: ") + m_tray->errorString();
        return false;
    }
    // The anchors keep out windows whose names merely contain the word.
    if (!findWindowByName(QStringLiteral("^panel$"), timeoutMs)) {
        m_error = QStringLiteral("trayer's panel did not appear");
        return false;
    }
    return true;
}

bool XvfbDesktop::waitForTrayHost(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // qWait() runs the event loop between looks, so Qt can handle events about the tray's owner; a
    // plain sleep would not.
    while (!QSystemTrayIcon::isSystemTrayAvailable() && !deadline.hasExpired())
        QTest::qWait(50);
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void XvfbDesktop::stopTray()
{
    // m_wantTray is left alone: a desktop that wanted a tray counts as not running until
    // startTray() succeeds again.
    stopProcess(m_tray.get());
    m_tray.reset();
}

bool XvfbDesktop::isRunning() const
{
    if (!m_server || m_server->state() != QProcess::Running)
        return false;
    return !m_wantTray || (m_tray && m_tray->state() == QProcess::Running);
}

QString XvfbDesktop::errorString() const { return m_error; }
// After a failed start this is ":-1", so check isRunning() before using it.
QString XvfbDesktop::display() const { return QStringLiteral(":%1").arg(m_number); }
int XvfbDesktop::displayNumber() const { return m_number; }

QProcessEnvironment XvfbDesktop::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    return env;
}

void XvfbDesktop::applyToThisProcess() const
{
    qputenv("DISPLAY", display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// A program that cannot start leaves the defaults, unfinished with -1. One that overruns is killed
// and stays unfinished, with what it had printed; a crash is finished with -1. ok() is false in
// all three cases.
XvfbDesktop::Result XvfbDesktop::run(const QString &program, const QStringList &args, int timeoutMs) const
{
    Result r;
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(program, args);
    if (!p.waitForStarted(3000))
        return r;
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(1000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

XvfbDesktop::Result XvfbDesktop::xdotool(const QStringList &args, int timeoutMs) const
{
    return run(QStringLiteral("xdotool"), args, timeoutMs);
}

bool XvfbDesktop::screenshot(const QString &path) const
{
    return run(QStringLiteral("import"),
               {QStringLiteral("-display"), display(), QStringLiteral("-window"), QStringLiteral("root"), path},
               10000).ok();
}

std::optional<qulonglong> XvfbDesktop::findWindowByName(const QString &name, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Searches at least once, even with a timeout of 0, which trayIconCentre() relies on. A single
    // search may take 2 s, so a short timeout can be overrun.
    do {
        const Result r = xdotool({QStringLiteral("search"), QStringLiteral("--name"), name}, 2000);
        if (r.ok()) {
            // One decimal id a line: "4194310\n4194320" gives 4194310.
            const QList<QByteArray> ids = r.out.trimmed().split('\n');
            bool ok = false;
            const qulonglong id = ids.value(0).trimmed().toULongLong(&ok);
            if (ok)
                return id;
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

std::optional<QPoint> XvfbDesktop::trayIconCentre() const
{
    const auto panel = findWindowByName(QStringLiteral("^panel$"), 0);
    if (!panel)
        return std::nullopt;
    const Result r = run(QStringLiteral("xwininfo"),
                         {QStringLiteral("-display"), display(), QStringLiteral("-children"),
                          QStringLiteral("-id"), QString::number(*panel)});
    if (!r.ok())
        return std::nullopt;
    // A child line ends "  WxH+x+y  +absX+absY". trayer keeps a 1 x 1 child of
    // its own; the docked icons are the larger ones (22 x 22 at height 24).
    static const QRegularExpression child(
        QStringLiteral(R"(\s(\d+)x(\d+)\S*\s+\+?(-?\d+)\+?(-?\d+)\s*$)"));
    // For "0x400003 (has no name): ()  22x22+2+1  +1002+745" the place within the parent, +2+1, is
    // skipped and 22, 22, 1002 and 745 are captured, so the centre is (1002 + 11, 745 + 11) =
    // (1013, 756).
    for (const QByteArray &line : r.out.split('\n')) {
        const auto m = child.match(QString::fromLocal8Bit(line));
        // Child lines begin with a window id; this keeps out the listing's other lines.
        if (!m.hasMatch() || !line.trimmed().startsWith("0x"))
            continue;
        const int w = m.captured(1).toInt(), h = m.captured(2).toInt();
        if (w < 8 || h < 8)
            continue;
        return QPoint(m.captured(3).toInt() + w / 2, m.captured(4).toInt() + h / 2);
    }
    return std::nullopt;
}

std::optional<QPoint> XvfbDesktop::waitForTrayIcon(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // Looks at least once. Each look runs xdotool and, once the panel is found, xwininfo, so it
    // can last longer than the pause.
    do {
        if (auto c = trayIconCentre())
            return c;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return std::nullopt;
}

} // namespace testsupport
