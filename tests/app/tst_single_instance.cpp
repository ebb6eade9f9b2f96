// Only one player runs per user: a second copy ends at once with status 0,
// before it fetches anything, after asking the running copy over the session
// bus to show its window -- the way back to a player hidden in the tray, or on
// a desktop whose tray does not show it.
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testsupport::XvfbDesktop;

namespace {
// A whole settings file, so that start-up asks nothing and goes on to the tray.
const QByteArray Settings = "[config]\r\nmmstp=http://127.0.0.1:9/fm.mp3\r\nmmswl=http://127.0.0.1:9/net.mp3\r\n"
                            "url=http://127.0.0.1:9/guide.html\r\ninivol=50\r\nsoftvol=1\r\n"
                            "softdownurl=http://127.0.0.1:9/setup.html\r\nnotice=x\r\n"
                            "noticeurl=http://127.0.0.1:9/notice.html\r\nnoticedate=2000-01-01\r\n[nb]\r\nnum=0\r\n";
} // namespace

class TstSingleInstance : public QObject {
    Q_OBJECT
private slots:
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
        QTemporaryDir home;
        QProcessEnvironment env = testsupport::playerEnvironment(desktop.environment(), home.path());
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("LUMO_TEST_SETTINGS_HOST", server.host());
        const QString program = QStringLiteral(LUMO_BINARY_DIR "/bin/lumoplayer_solo");
        const auto windowShown = [&] {
            return desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok();
        };

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 1, 15000);
        QVERIFY(desktop.waitForTrayIcon(15000));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered("org.mpris.MediaPlayer2.lumoplayer"),
                                 15000);
        QVERIFY(!windowShown()); // in the tray

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(windowShown(), 10000);
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        QCOMPARE(first.state(), QProcess::Running);

        first.terminate();
        QVERIFY(first.waitForFinished(10000));

        // With the first gone, the lock is free again.
        QProcess third;
        third.setProcessEnvironment(env);
        third.start(program, {});
        QVERIFY(third.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 2, 15000);
        third.terminate();
        QVERIFY(third.waitForFinished(10000));
    }

    void withoutABusTheSecondCopyStillEnds()
    {
        StaticWebServer server;
        QVERIFY2(server.ok(), qPrintable(server.errorString()));
        QVERIFY(server.writeFile("settingLumo.txt", Settings));
        QTemporaryDir home;
        QProcessEnvironment env = testsupport::playerEnvironment(QProcessEnvironment::systemEnvironment(), home.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        env.insert("LUMO_TEST_SETTINGS_HOST", server.host());
        const QString program = QStringLiteral(LUMO_BINARY_DIR "/bin/lumoplayer_solo");

        QProcess first;
        first.setProcessEnvironment(env);
        first.start(program, {});
        QVERIFY(first.waitForStarted(5000));
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsFor("/settingLumo.txt"), 1, 15000);

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(program, {});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAll().isEmpty());
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
