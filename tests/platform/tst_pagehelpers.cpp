// The guide page's helper program and the web engine's processes under it end
// with the player, however the player ends: a player killed while its page is
// shown (SIGKILL, SIGTERM: a logout, a crash, the system's memory killer)
// leaves none behind, and a helper ends as soon as its input closes, or when
// the player is gone before the helper has even started.
#include "platform/page/PageHost.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <unistd.h>

using testsupport::PlayerProcess;
using testsupport::XvfbDesktop;

namespace {

// Finds processes through snapshots of /proc and checks that the page helper and the web engine's
// processes end with their player. The tests record the helpers by descent while the parent lives,
// end the player or close the helper's input, then look the same processes up again by number and
// start time. That order matters: once a parent is gone its orphans hang under another process,
// and descent no longer leads to them.
struct Process {
    int pid = 0;
    int parent = 0;
    char state = '?';
    QByteArray started; // the start time, so that a reused number is not taken for the process
    QString program;
    QByteArray arguments; // the command line, NUL between the words
};

// Gives nullopt when the process has gone, which can also happen between the reads of its two
// files, so callers treat that as ended rather than as an error.
std::optional<Process> readProcess(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // After the name in brackets: state, parent, ..., the start time 20th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return std::nullopt;
    Process p;
    p.pid = pid;
    p.state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
    p.parent = fields.at(1).toInt();
    p.started = fields.at(19);
    p.arguments = cmdline.readAll();
    // The engine's processes write their whole command line over their
    // first word, blanks between the words.
    const QByteArray first = p.arguments.split('\0').value(0).split(' ').value(0);
    p.program = QFileInfo(QString::fromLocal8Bit(first)).fileName();
    return p;
}

// Not an atomic picture: processes may start or end while the directory is read, and those that
// vanish are left out. Entries that are not numbers, such as "self", are skipped.
QList<Process> allProcesses()
{
    QList<Process> all;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (number) {
            if (const auto p = readProcess(pid))
                all << *p;
        }
    }
    return all;
}

bool isHelper(const Process &p)
{
    return p.program == QLatin1String("lumoplayer-page") || p.program == QLatin1String("QtWebEngineProcess");
}

// Climbs the parent numbers within one snapshot; the process itself is never tested. With root
// 100, helper 120 under it and renderer 130 under 120, the renderer tests 120, then 100, and
// matches. The climb ends without a match at process 1, at a parent missing from the snapshot, or
// after 16 steps, so it cannot run forever on inconsistent data.
bool descends(const Process &p, const QList<Process> &all, const std::function<bool(const Process &)> &ancestor)
{
    int parent = p.parent;
    for (int depth = 0; depth < 16 && parent > 1; ++depth) {
        const auto it = std::find_if(all.begin(), all.end(), [parent](const Process &q) { return q.pid == parent; });
        if (it == all.end())
            return false;
        if (ancestor(*it))
            return true;
        parent = it->parent;
    }
    return false;
}

// The helper and the engine's processes under the process `root`.
QList<Process> helpersUnder(int root)
{
    const QList<Process> all = allProcesses();
    QList<Process> found;
    for (const Process &p : all) {
        if (isHelper(p) && descends(p, all, [root](const Process &q) { return q.pid == root; }))
            found << p;
    }
    return found;
}

// Those of `before` that still run (a zombie has ended), and any helper
// process they started since.
QList<Process> stillRunning(const QList<Process> &before)
{
    const QList<Process> all = allProcesses();
    const auto same = [&before](const Process &q) {
        return std::any_of(before.begin(), before.end(),
                           [&q](const Process &b) { return b.pid == q.pid && b.started == q.started; });
    };
    QList<Process> running;
    for (const Process &p : all) {
        if (p.state != 'Z' && isHelper(p) && (same(p) || descends(p, all, same)))
            running << p;
    }
    return running;
}

QString describe(const QList<Process> &processes)
{
    QStringList out;
    for (const Process &p : processes)
        out << QStringLiteral("%1 (%2)").arg(p.program).arg(p.pid);
    return out.join(QStringLiteral(", "));
}

// Signals by number alone, so pass a list fresh from stillRunning(), which has just compared the
// start times; an old list could hit a reused number.
void killAll(const QList<Process> &processes)
{
    for (const Process &p : processes)
        ::kill(p.pid, SIGKILL);
}

const QByteArray GuidePage = "<html><body style='background:#c00'>节目导视</body></html>";

} // namespace

class TstPageHelpers : public QObject {
    Q_OBJECT
private slots:
    void endWithThePlayer_data();
    void endWithThePlayer();
    void helperEndsWhenItsInputCloses();
    void helperOfAPlayerGoneAtItsStartEnds();
};

void TstPageHelpers::endWithThePlayer_data()
{
    QTest::addColumn<int>("signal");
    // SIGKILL cannot be caught, so the player gets no chance to end its helpers itself.
    QTest::newRow("SIGKILL") << int(SIGKILL);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TstPageHelpers::endWithThePlayer()
{
    QFETCH(int, signal);
    XvfbDesktop desktop(XvfbDesktop::WithTray);
    QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
    StaticWebServer web;
    QVERIFY2(web.ok(), qPrintable(web.errorString()));
    QVERIFY(web.writeFile(QStringLiteral("guide.html"), GuidePage));
    const QString site = QStringLiteral("http://") + web.host();
    // The settings must be on the server before the player starts. Each address in them points at
    // this same local server.
    QVERIFY(web.writeFile(QStringLiteral("settingLumo.txt"),
                          ("[config]\r\nmmstp=" + site + "/fm.mp3\r\nmmswl=" + site + "/net.mp3\r\nurl=" + site
                           + "/guide.html\r\ninivol=50\r\nsoftvol=1\r\nsoftdownurl=" + site
                           + "/setup.html\r\nnotice=x\r\nnoticeurl=" + site
                           + "/notice.html\r\nnoticedate=2000-01-01\r\n[nb]\r\nnum=0\r\n")
                              .toUtf8()));
    PlayerProcess player({.base = desktop.environment(),
                          .settingsHost = web.host(),
                          .program = QStringLiteral("lumoplayer_solo"),
                          .forwardConsole = true});
    QVERIFY(player.start());
    QList<Process> helpers;
    // Holds `helpers` by reference, so it acts on the latest snapshot. Being declared last, it
    // runs before the player, the server and the desktop are destroyed, also when a check fails
    // midway.
    const auto cleanup = qScopeGuard([&] { killAll(stillRunning(helpers)); });

    // A click on the tray icon shows the window, with the page in it. (A
    // program just linked can take long to start on a loaded machine.)
    const std::optional<QPoint> icon = desktop.waitForTrayIcon(30000);
    QVERIFY(icon);
    bool shown = false;
    // Each click gets up to 5 s to bring up the window, and is repeated at most twice if it does
    // not.
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        desktop.xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"});
        shown = desktop.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Lumoplayer$"}, 5000).ok();
    }
    QVERIFY(shown);
    QTRY_VERIFY_WITH_TIMEOUT(web.requestsFor(QStringLiteral("/guide.html")) >= 1, 30000);
    // Refreshes `helpers` on every poll, so the list left after the wait is the one in which both
    // the helper and a renderer were seen. Killing the player earlier would test a half-started
    // tree.
    const auto hasPageAndRenderer = [&] {
        helpers = helpersUnder(int(player.pid()));
        const auto any = [&](const std::function<bool(const Process &)> &is) {
            return std::any_of(helpers.begin(), helpers.end(), is);
        };
        return any([](const Process &p) { return p.program == QLatin1String("lumoplayer-page"); })
            && any([](const Process &p) { return p.arguments.contains("--type=renderer"); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(hasPageAndRenderer(), 30000);

    QElapsedTimer clock;
    clock.start();
    // Only the player gets the signal, not its process group, so the helpers have to notice its
    // end by themselves.
    QVERIFY(::kill(pid_t(player.pid()), signal) == 0);
    QList<Process> left = stillRunning(helpers);
    qsizetype afterOneSecond = -1;
    while (!left.isEmpty() && clock.elapsed() < 5000) {
        QTest::qWait(50);
        left = stillRunning(helpers);
        // Sampled once, at the first poll past 1000 ms, and used only for the log line; the
        // verdict is the 5 s limit. If all are gone after 350 ms the loop ends first and the value
        // becomes 0 below.
        if (afterOneSecond < 0 && clock.elapsed() >= 1000)
            afterOneSecond = left.size();
    }
    if (afterOneSecond < 0)
        afterOneSecond = left.size();
    qInfo("%d helper processes at the kill; %lld a second later; %s after %lld ms", int(helpers.size()),
          qlonglong(afterOneSecond), left.isEmpty() ? "none left" : "some left", qlonglong(clock.elapsed()));
    QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("still running: ") + describe(left)));
    QTRY_VERIFY_WITH_TIMEOUT(!player.isRunning(), 5000);
    // QProcess reports an end by signal as CrashExit, so this also shows that the player did not
    // turn SIGTERM into an ordinary exit.
    QCOMPARE(player.process().exitStatus(), QProcess::CrashExit);
}

void TstPageHelpers::helperEndsWhenItsInputCloses()
{
    // Started as the player starts it, and shown; then its input closes.
    StaticWebServer web;
    QVERIFY2(web.ok(), qPrintable(web.errorString()));
    QVERIFY(web.writeFile(QStringLiteral("guide.html"), GuidePage));
    QWidget window;
    window.resize(320, 170);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QProcess helper;
    // Only the error output is forwarded; standard output stays readable here for the helper's
    // answer.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QStringLiteral(LUMO_TEST_PAGE_HOST),
                 {"--parent-window", QString::number(window.winId()), "--page-plugin",
                  QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_webpane.so"), "--place", "0,0,320,170",
                  "--player-pid", QString::number(QCoreApplication::applicationPid())});
    QVERIFY(helper.waitForStarted(5000));
    QList<Process> engine;
    const auto cleanup = qScopeGuard([&] {
        helper.kill();
        helper.waitForFinished(5000);
        killAll(stillRunning(engine));
    });
    QTRY_VERIFY_WITH_TIMEOUT(helper.canReadLine(), 30000);
    QCOMPARE(helper.readLine().trimmed(), QByteArray(pagehost::Ready));
    helper.write(QByteArray(pagehost::Navigate) + ' '
                 + QStringLiteral("http://%1/guide.html").arg(web.host()).toUtf8().toPercentEncoding() + '\n');
    QTRY_VERIFY_WITH_TIMEOUT(web.requestsFor(QStringLiteral("/guide.html")) == 1, 30000);
    // The assignment inside the condition keeps the engine's processes for the check at the end.
    // It has to happen before the input closes, while they can still be found under the helper.
    QTRY_VERIFY_WITH_TIMEOUT(!(engine = helpersUnder(int(helper.processId()))).isEmpty(), 30000);

    QElapsedTimer clock;
    clock.start();
    helper.closeWriteChannel();
    const bool ended = helper.waitForFinished(10000);
    qInfo("the helper %s %lld ms after its input closed", ended ? "ended" : "still ran",
          qlonglong(clock.elapsed()));
    QVERIFY(ended);
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(stillRunning(engine).isEmpty(), 10000);
}

void TstPageHelpers::helperOfAPlayerGoneAtItsStartEnds()
{
    // A player that ends while its helper starts: whether it went before the
    // helper asked to end with it or after, the helper does not stay. The
    // shell stands for the player; the helper's input stays open.
    QWidget window;
    window.resize(320, 170);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {"-c", "\"$0\" --parent-window \"$1\" --page-plugin \"$2\" --place 0,0,320,170 --player-pid $$ <&0 & "
                       "echo $!",
                 QStringLiteral(LUMO_TEST_PAGE_HOST), QString::number(window.winId()),
                 QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_webpane.so")});
    QTRY_VERIFY_WITH_TIMEOUT(shell.canReadLine(), 10000);
    const int helper = shell.readLine().trimmed().toInt();
    // A line that is no number reads as 0, and kill() with 0 would signal the test's own process
    // group.
    QVERIFY(helper > 1);
    const std::optional<Process> started = readProcess(helper);
    // An empty `started` means the helper had ended before it could be read. A different start
    // time means the number now belongs to another process, and a zombie counts as ended though
    // not yet collected.
    const auto gone = [&] {
        const std::optional<Process> now = readProcess(helper);
        return !now || !started || now->started != started->started || now->state == 'Z';
    };
    const auto cleanup = qScopeGuard([&] {
        if (!gone())
            ::kill(helper, SIGKILL);
        shell.kill();
        shell.waitForFinished(5000);
    });
    // The shell's end is awaited first, so the helper's 5 s count from when its player is known to
    // be gone.
    QTRY_COMPARE_WITH_TIMEOUT(shell.state(), QProcess::NotRunning, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(gone(), 5000);
}

int main(int argc, char **argv)
{
    XvfbDesktop desktop;
    if (!desktop.isRunning()) {
        qWarning("no private X display: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    // The display, the variable and the attribute must all be set before QApplication is
    // constructed, which reads them. Helpers started directly by the tests inherit this
    // environment; endWithThePlayer() gives its player a desktop of its own.
    desktop.applyToThisProcess();
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TstPageHelpers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pagehelpers.moc"
