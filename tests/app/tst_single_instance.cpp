// Only one player runs per user: a second copy ends at once with status 0,
// before it fetches anything, after asking the running copy to show its
// window -- the way back to a player hidden in the tray, or on a desktop whose
// tray does not show it -- with or without a session bus. The lock lives only in a folder of
// the user's own: another user can neither hold it nor hand the player a file
// of theirs, and where no such folder can be had the player still runs.
#include "platform/desktop/ShowRequest.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SettingsText.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using testsupport::PlayerProcess;
using testsupport::XvfbDesktop;

namespace {
// A whole settings file, so that start-up asks nothing and goes on to the tray.
const QByteArray Settings = testsupport::quietSettings();

// The tests run as root; "we" are a user of this run's own (a number no
// account has, so that runs beside each other do not meet in /tmp), and
// "another user" is nobody.
uid_t ourUid()
{
    // The first call fixes the number for this process: a pid of 123456 leaves 3456 after the
    // remainder, which gives user 43456. The result lies between 40000 and 59999.
    static const uid_t uid = 40000 + uid_t(getpid() % 20000);
    return uid;
}
// This is outside the range ourUid() can return, so the two users never coincide.
constexpr uid_t OtherUid = 65534;

// Starts a program as the given user, ended with the test should it die.
void startAs(QProcess &process, uid_t uid, const QString &program, const QStringList &arguments,
             const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    process.setProcessEnvironment(env);
    // The modifier runs in the child between fork and exec, so it may make only plain system
    // calls: no allocation, no Qt. The uid is captured by value because the process object keeps
    // the lambda after this function has returned.
    process.setChildProcessModifier([uid] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The order matters: dropping the extra groups and changing the group both need root,
        // which setuid gives up for good, so setuid comes last. If one step fails the child exits
        // with 127 instead of running the program as the wrong user.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
    process.start(program, arguments);
}

// The first line a program prints, within the bound ("" when none).
QString firstLine(QProcess &process)
{
    // Waits in slices of at most 100 ms, so that the end of the process or of the 15 s is noticed
    // soon. A program that failed to start counts as not running and ends the loop at once.
    const QDeadlineTimer deadline(15000);
    while (!process.canReadLine() && process.state() != QProcess::NotRunning && !deadline.hasExpired())
        process.waitForReadyRead(100);
    // What a program wrote before ending without a newline is returned too; trimming takes off the
    // line end so that callers can compare whole words.
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

// True when the path itself, not what a link points to, belongs to the user with exactly this
// mode. A missing path gives false.
bool own(const QString &path, uid_t uid, mode_t mode)
{
    struct stat st {};
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a folder's
    // 040700 compares as 0700, and a sticky 01777 is told apart from 0777.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && st.st_uid == uid
        && (st.st_mode & 07777) == mode;
}

// Gives a path to a user, and to the group of the same number, which takes root. The chmod makes
// the mode exact whatever umask applied when the path was made; it comes second because a change
// of owner can clear set-id bits.
bool setOwner(const QString &path, uid_t uid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, uid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// A helper whose first word picks its part: "show" asks a listening copy to show itself, "hold"
// keeps a lock on the file named, and "lock" makes a copy's own attempt at the lock. The tests
// read the outcome from what it prints.
const QString Probe = QStringLiteral(LUMO_BINARY_DIR "/tests/single_instance_probe");
} // namespace

// Works at two levels. The real player is run where its whole start-up matters: the window, the
// tray and the fetch. The probe stands for a copy where only the lock or the show request matters,
// which allows many set-ups in little time. Each _data method supplies the rows for the test of
// the same name, which fetches them by column name.
class TstSingleInstance : public QObject {
    Q_OBJECT
private slots:
    // The settings server's request count is the witness here: it stays at 1 while the second copy
    // comes and goes, and reaches 2 only when a copy has got past the lock.
    void secondCopyShowsTheFirstAndEnds()
    {
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        PrivateSessionBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
        QDBusConnection watcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("watcher"));
        QVERIFY(watcher.isConnected());

        StaticWebServer server;
        QVERIFY2(server.ok(), qPrintable(server.errorString()));
        QVERIFY(server.writeFile("settingLumo.txt", Settings));
        // The search finds a window only while it is visible, and the anchors demand the whole
        // title, so other windows that merely contain the word do not count.
        const auto windowShown = [&] {
            return desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok();
        };

        PlayerProcess first({.base = desktop.environment(),
                             .settingsHost = server.host(),
                             .busAddress = bus.address(),
                             .program = QStringLiteral("lumoplayer_solo")});
        QVERIFY(first.start());
        // The first copy must be fully up before the second starts: fetched, in the tray and,
        // below, on the bus. Otherwise the two would race for the lock and the hidden window would
        // prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 1, 15000);
        QVERIFY(desktop.waitForTrayIcon(15000));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered("org.mpris.MediaPlayer2.lumoplayer"),
                                 15000);
        QVERIFY(!windowShown()); // in the tray

        QByteArray said;
        QCOMPARE(first.runAgain(15000, &said), 0);
        QVERIFY(said.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 10000);
        // The second copy has ended by now, so it can no longer add a request after this look.
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        QVERIFY(first.isRunning());

        // Waiting for the end matters: a third copy started while the first was still closing
        // could find the lock taken.
        first.process().terminate();
        QVERIFY(first.process().waitForFinished(10000));

        // With the first gone, the lock is free again.
        PlayerProcess third({.base = desktop.environment(),
                             .settingsHost = server.host(),
                             .busAddress = bus.address(),
                             .program = QStringLiteral("lumoplayer_solo"),
                             .home = first.home()});
        QVERIFY(third.start());
        // A copy that found the lock taken would end before fetching and leave the count at 1.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 2, 15000);
        third.process().terminate();
        QVERIFY(third.process().waitForFinished(10000));
    }

    // The same course as above, but with no bus name to wait for or to call, so the request has to
    // travel another way.
    void withoutABusTheSecondCopyStillShowsTheFirst()
    {
        XvfbDesktop desktop(XvfbDesktop::WithTray); // and no session bus
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        StaticWebServer server;
        QVERIFY2(server.ok(), qPrintable(server.errorString()));
        QVERIFY(server.writeFile("settingLumo.txt", Settings));
        const auto windowShown = [&] {
            return desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok();
        };

        PlayerProcess first({.base = desktop.environment(),
                             .settingsHost = server.host(),
                             .program = QStringLiteral("lumoplayer_solo")});
        // Checks the premise: without a bus address of its own the player is given one that leads
        // nowhere, so it cannot reach the session bus of the machine running the test.
        QCOMPARE(first.environment().value("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QVERIFY(first.start());
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 1, 15000);
        QVERIFY(desktop.waitForTrayIcon(15000));
        QVERIFY(!windowShown()); // in the tray

        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        QCOMPARE(first.runAgain(15000, &said), 0);
        // The time is only reported; the bound that counts is the 15 s given to runAgain.
        qInfo("the second copy ended after %lld ms", qlonglong(clock.elapsed()));
        QVERIFY(said.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 10000);
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        QVERIFY(first.isRunning());
        first.process().terminate();
        QVERIFY(first.process().waitForFinished(10000));
    }

    void showRequestHeard_data()
    {
        // An empty set-up is the plain case. The second column decides both the answer the asking
        // side prints and how many requests the listener reports.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<bool>("heard");
        QTest::newRow("listening") << "" << true;
        QTest::newRow("socket left by a copy that was killed") << "stale socket" << true;
        QTest::newRow("another client connected and silent") << "silent client" << true;
        QTest::newRow("nobody listening") << "no listener" << false;
    }

    void showRequestHeard()
    {
        QFETCH(QString, setUp);
        QFETCH(bool, heard);
        QTemporaryDir folder;
        // The test itself listens here and runs as root, so the folder is root's own and closed to
        // others.
        QVERIFY(setOwner(folder.path(), 0, 0700));
        const std::string path = QFile::encodeName(folder.path()).toStdString();
        const QString socket = folder.filePath(QStringLiteral("lumoplayer.socket"));
        if (setUp == QLatin1String("stale socket")) {
            // What a copy that was killed leaves: the socket's name, nobody behind it.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address has room for 108 bytes on Linux, the final zero included, so the
            // temporary folder's path must stay short enough to leave space for the socket's name.
            std::strcpy(address.sun_path, QFile::encodeName(socket).constData());
            // Binding creates the name in the folder, and closing the descriptor does not remove
            // it. Listening on the same path later would meet an address already in use unless the
            // leftover is dealt with.
            QVERIFY(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
            ::close(fd);
            QVERIFY(QFileInfo::exists(socket));
        }
        ShowRequestListener listener;
        // The spy is attached before listening starts, so no request can come in uncounted.
        QSignalSpy requests(&listener, &ShowRequestListener::showRequested);
        // In the row without a listener the object exists but never listens, so its count has to
        // stay at 0.
        if (setUp != QLatin1String("no listener"))
            QVERIFY(listener.listen(path));
        QLocalSocket silent;
        // This client connects before the probe and sends nothing, so it is first in line: a
        // listener that waited for it to speak would keep the probe waiting.
        if (setUp == QLatin1String("silent client")) {
            silent.connectToServer(socket);
            QVERIFY(silent.waitForConnected(5000));
        }
        QProcess second;
        QElapsedTimer clock;
        clock.start();
        second.start(Probe, {QStringLiteral("show"), folder.path()});
        // The listener lives in this process and needs its event loop to answer. This wait keeps
        // the loop turning, whereas waitForFinished would block it and the probe would go
        // unanswered.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 10000);
        QCOMPARE(second.readAll().trimmed(), heard ? QByteArray("answered") : QByteArray("unanswered"));
        QCOMPARE(requests.size(), heard ? 1 : 0);
        // The bound holds for the unanswered row as well: with nobody there, the asking copy must
        // give up soon rather than hang.
        QVERIFY(clock.elapsed() < 5000);
    }

    void lockOnlyInAFolderOfOurOwn_data()
    {
        // What is in the way, and where the lock then is: in the runtime
        // folder, in the private folder under the shared temporary one, or
        // nowhere (the player runs without the rule).
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("lockIn");
        QTest::newRow("runtime folder of our own") << "" << "runtime";
        QTest::newRow("no runtime folder") << "no runtime" << "private";
        QTest::newRow("runtime folder of another user") << "runtime foreign" << "private";
        QTest::newRow("runtime folder writable by others") << "runtime writable" << "private";
        QTest::newRow("runtime folder a symbolic link") << "runtime link" << "private";
        QTest::newRow("lock file of another user, held") << "lock foreign" << "private";
        QTest::newRow("lock file a symbolic link") << "lock link" << "private";
        QTest::newRow("old lock file held by another user") << "old lock held" << "private";
        QTest::newRow("private folder made by another user") << "private foreign" << "nowhere";
        QTest::newRow("private folder writable by others") << "private writable" << "nowhere";
        QTest::newRow("private folder a symbolic link") << "private link" << "nowhere";
        QTest::newRow("lock file of another user in the private folder") << "private lock foreign" << "nowhere";
    }

    // Each row spoils one thing in a private copy of the folder layout, then starts two probes as
    // our user. The first shows where the lock was put, the second whether it is respected there.
    void lockOnlyInAFolderOfOurOwn()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, lockIn);
        const uid_t us = ourUid();
        // A shared temporary folder like /tmp, and our runtime folder.
        QTemporaryDir base;
        // QTemporaryDir makes its folder for its owner alone, here root; without the wider mode
        // our user could not reach the folders inside it.
        QVERIFY(setOwner(base.path(), 0, 0755));
        const QString shared = base.filePath(QStringLiteral("tmp"));
        const QString runtime = base.filePath(QStringLiteral("run"));
        // For user 43456 this is tmp/lumoplayer-43456, the fallback when the runtime folder is
        // missing or refused.
        const QString privateFolder = shared + QStringLiteral("/lumoplayer-%1").arg(us);
        // The sticky bit gives the rule of /tmp: anyone may create entries, but other users may
        // not remove or rename them.
        QVERIFY(QDir().mkdir(shared) && setOwner(shared, 0, 01777));
        QVERIFY(QDir().mkdir(runtime) && setOwner(runtime, us, 0700));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

        QProcess holder; // another user's (or root's) hold on a lock file
        const auto cleanup = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished(5000);
        });
        // Returns only once the helper has said that it holds the lock, so the copies started
        // later are certain to meet it.
        const auto holdAs = [&](uid_t uid, const QString &file) {
            startAs(holder, uid, Probe, {QStringLiteral("hold"), file});
            return firstLine(holder) == QLatin1String("held");
        };
        // Mode 0666 lets our user open the file, so permissions alone would not turn a copy away;
        // the owner is what has to be noticed.
        const auto foreignFile = [&](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && setOwner(file, OtherUid, 0666);
        };
        // Only the path is fixed here. The row for a linked runtime folder makes a folder of it;
        // the row for a linked lock file leaves it missing, so that a write through the link would
        // show as a new file.
        const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
        if (setUp == QLatin1String("no runtime")) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        } else if (setUp == QLatin1String("runtime foreign")) {
            QVERIFY(setOwner(runtime, OtherUid, 0700));
        } else if (setUp == QLatin1String("runtime writable")) {
            QVERIFY(setOwner(runtime, us, 0777));
        } else if (setUp == QLatin1String("runtime link")) {
            // The target is our own with mode 0700, so the link is the only thing wrong with it.
            QVERIFY(QDir().mkdir(elsewhere) && setOwner(elsewhere, us, 0700));
            QVERIFY(QFile::link(elsewhere, base.filePath(QStringLiteral("runlink"))));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base.filePath(QStringLiteral("runlink")));
        } else if (setUp == QLatin1String("lock foreign")) {
            QVERIFY(foreignFile(runtime + QStringLiteral("/lumoplayer.lock")));
            // Root does the holding because the runtime folder is closed to everyone but us: the
            // other user could not get in to open the file.
            QVERIFY(holdAs(0, runtime + QStringLiteral("/lumoplayer.lock")));
        } else if (setUp == QLatin1String("lock link")) {
            QVERIFY(QFile::link(elsewhere, runtime + QStringLiteral("/lumoplayer.lock")));
        } else if (setUp == QLatin1String("old lock held")) {
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            // This lock file lies beside the private folder, not in it: tmp/lumoplayer-43456.lock
            // against tmp/lumoplayer-43456/lumoplayer.lock. Holding it must not keep a copy from
            // using the folder.
            QVERIFY(holdAs(OtherUid, shared + QStringLiteral("/lumoplayer-%1.lock").arg(us)));
        } else if (setUp.startsWith(QLatin1String("private"))) {
            // With no runtime folder to turn to first, a spoiled private folder leaves no place
            // for the lock.
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            if (setUp == QLatin1String("private link")) {
                QVERIFY(QFile::link(runtime, privateFolder));
            } else {
                QVERIFY(QDir().mkdir(privateFolder));
                if (setUp == QLatin1String("private foreign")) {
                    QVERIFY(setOwner(privateFolder, OtherUid, 0700));
                } else if (setUp == QLatin1String("private writable")) {
                    QVERIFY(setOwner(privateFolder, us, 0777));
                } else {
                    // The row "private lock foreign": the folder is in order and only the file in
                    // it is another user's.
                    QVERIFY(setOwner(privateFolder, us, 0700));
                    QVERIFY(foreignFile(privateFolder + QStringLiteral("/lumoplayer.lock")));
                    QVERIFY(holdAs(0, privateFolder + QStringLiteral("/lumoplayer.lock")));
                }
            }
        }

        // The first copy, then a second one while it runs.
        QProcess first, second;
        // Declared after the two processes, so it runs before they are destroyed. In the rows with
        // no lock the second copy is still running at the end and is stopped here.
        const auto stop = qScopeGuard([&] {
            first.kill();
            second.kill();
            first.waitForFinished(5000);
            second.waitForFinished(5000);
        });
        startAs(first, us, Probe, {QStringLiteral("lock"), shared}, env);
        // The second copy starts only after the first has reported, so it is settled which of them
        // is first.
        const QString firstSaw = firstLine(first);
        startAs(second, us, Probe, {QStringLiteral("lock"), shared}, env);
        const QString secondSaw = firstLine(second);
        const QString folder = lockIn == QLatin1String("runtime") ? runtime : privateFolder;
        if (lockIn == QLatin1String("nowhere")) {
            // Both run: better two players than none.
            QCOMPARE(firstSaw, QStringLiteral("unguarded"));
            QCOMPARE(secondSaw, QStringLiteral("unguarded"));
        } else {
            // The folder is part of the answer, so a lock that was taken in the wrong place fails
            // here too.
            QCOMPARE(firstSaw, QStringLiteral("held ") + folder);
            QCOMPARE(secondSaw, QStringLiteral("taken ") + folder);
            QVERIFY(second.waitForFinished(10000));
            QCOMPARE(second.exitCode(), 0);
            // Where the private folder was missing, the copy made it itself, and it has to come
            // out as strict as one that was prepared.
            QVERIFY(own(folder, us, 0700));
            QVERIFY(own(folder + QStringLiteral("/lumoplayer.lock"), us, 0600));
        }
        // Nothing of the other user's was taken over or written through.
        if (setUp == QLatin1String("lock link"))
            QVERIFY(!QFileInfo::exists(elsewhere));
        // Owner and mode are as foreignFile left them: the copy neither claimed the file nor
        // tightened it.
        if (setUp == QLatin1String("lock foreign"))
            QVERIFY(own(runtime + QStringLiteral("/lumoplayer.lock"), OtherUid, 0666));
        // The first probe keeps its lock until its input closes, and then ends by itself with
        // status 0.
        first.closeWriteChannel();
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
    }

    // The player itself, as a user whose old lock file (or private folder)
    // another user made first.
    void foreignLockLeavesThePlayerRunning_data()
    {
        QTest::addColumn<bool>("takePrivateFolder");
        QTest::newRow("the old lock file, held by another user") << false;
        QTest::newRow("the private folder, made by another user") << true;
    }

    // Unlike the probe, the player is not told which shared folder to use, so this works in the
    // real /tmp, under names that carry this run's user number.
    void foreignLockLeavesThePlayerRunning()
    {
        QFETCH(bool, takePrivateFolder);
        const uid_t us = ourUid();
        const QString oldLock = QStringLiteral("/tmp/lumoplayer-%1.lock").arg(us);
        const QString privateFolder = QStringLiteral("/tmp/lumoplayer-%1").arg(us);
        const QString qtRuntime = QStringLiteral("/tmp/runtime-%1").arg(us);
        const auto removeAll = [&] {
            QFile::remove(oldLock);
            QDir(privateFolder).removeRecursively();
            QDir(qtRuntime).removeRecursively();
        };
        // Done before as well as after, because user numbers can come round again: pids 3456 and
        // 23456 both give 43456, and a run that was killed may have left its files.
        removeAll();
        QProcess holder;
        const auto cleanup = qScopeGuard([&] {
            holder.kill();
            holder.waitForFinished(5000);
            removeAll();
        });
        if (takePrivateFolder) {
            // Here the other user owns the folder and so can hold the lock inside it without
            // root's help.
            QVERIFY(QDir().mkdir(privateFolder) && setOwner(privateFolder, OtherUid, 0700));
            startAs(holder, OtherUid, Probe, {QStringLiteral("hold"), privateFolder + QStringLiteral("/lumoplayer.lock")});
        } else {
            startAs(holder, OtherUid, Probe, {QStringLiteral("hold"), oldLock});
        }
        QCOMPARE(firstLine(holder), QStringLiteral("held"));

        StaticWebServer server;
        QVERIFY2(server.ok(), qPrintable(server.errorString()));
        QVERIFY(server.writeFile("settingLumo.txt", Settings));
        PlayerProcess player({.settingsHost = server.host(),
                              .program = QStringLiteral("lumoplayer_solo"),
                              .adjust = [](QProcessEnvironment &env) {
                                  // Without a runtime folder the player has to turn to /tmp, where
                                  // the obstacle is; the offscreen platform spares it a display.
                                  env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                                  env.insert("QT_QPA_PLATFORM", "offscreen");
                              },
                              .user = int(us)});
        QElapsedTimer clock;
        clock.start();
        QVERIFY(player.start());
        // Ends at the first request, at the player's end or after 15 s. A player that gave up is
        // thus noticed at once, and the lines below can say what became of it before the check
        // fails.
        for (const QDeadlineTimer deadline(15000);
             server.requestsFor("/settingLumo.txt") == 0 && player.isRunning() && !deadline.hasExpired();)
            QTest::qWait(50);
        if (!player.isRunning())
            qInfo("%s after %lld ms", qPrintable(player.describe()), qlonglong(clock.elapsed()));
        else
            qInfo("the player runs: it asked for its settings after %lld ms", qlonglong(clock.elapsed()));
        QVERIFY(player.isRunning());
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        player.process().terminate();
        QVERIFY(player.process().waitForFinished(10000));
    }
};

// The test process needs an event loop for its sockets and child processes but opens no window, so
// it runs without a display of its own.
QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
