// The whole program on a real desktop with a tray host, against a real radio
// station on loopback, driven as a person would: the tray icon, its menu, the
// notice pop-up and the channel button.
#include "tests/support/IcecastStation.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testsupport::PlayerProcess;
using testsupport::XvfbDesktop;

namespace {
const QString Artifacts = QStringLiteral(LUMO_BINARY_DIR "/tests/artifacts");
// The notice pop-up's window, by its title.
const QString Notice = QStringLiteral("^Lumo网络电台通知$");

// Waits up to timeoutMs for done(), polling.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

// Opens a pop-up menu with a click at `at` and picks an item by keyboard, as a
// person would; on a loaded machine the menu may come late and miss the keys,
// so a person would try again: up to three times, until done() holds.
bool pickFromMenu(const XvfbDesktop &desktop, QPoint at, int button, const QStringList &keys,
                  const std::function<bool()> &done)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A menu left open by a missed attempt. Not before the first: with no
        // menu open the key goes to the window with the keyboard (the main
        // window: a click on the notice leaves the keyboard where it was),
        // and Escape hides it.
        if (attempt > 0) {
            desktop.xdotool({"key", "Escape"});
            QTest::qWait(200);
        }
        desktop.xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click",
                         QString::number(button)});
        QTest::qWait(800 + 700 * attempt);
        for (const QString &key : keys) {
            desktop.xdotool({"key", key});
            QTest::qWait(80);
        }
        if (waitFor(done, 10000))
            return true;
    }
    return false;
}
} // namespace

class TstEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void userSession()
    {
        QDir().mkpath(Artifacts);
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        IcecastStation station;
        QVERIFY2(station.ok(), qPrintable(station.errorString()));
        QVERIFY(station.setTitle(IcecastStation::FmMount, QStringLiteral("清晨音乐厅：春之声圆舞曲")));

        // The station's settings as it writes them (GBK, CR LF, a notice of
        // today, a programme on air now), served on a free port the program is told.
        QTemporaryDir work;
        QProcess make;
        make.start(testsupport::sourcePath("demo/make-settings"),
                   {work.path(), QString::number(station.port())});
        QVERIFY(make.waitForFinished(10000) && make.exitCode() == 0);
        StaticWebServer settings;
        QVERIFY2(settings.ok(), qPrintable(settings.errorString()));
        for (const QString &name : QDir(work.path() + "/web").entryList(QDir::Files)) {
            QFile file(work.path() + "/web/" + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray content = file.readAll();
            QVERIFY(settings.writeFile(name, content));
            QVERIFY(station.writeWebFile(name, content));
        }

        PlayerProcess player({.base = desktop.environment(), .settingsHost = settings.host(), .forwardConsole = true});
        QVERIFY(player.start());

        // Start-up: the icon docks, the window exists but stays hidden, and the
        // notice of the day slides in at the bottom right.
        const std::optional<QPoint> icon = desktop.waitForTrayIcon(15000);
        QVERIFY(icon);
        QVERIFY(desktop.findWindowByName("^Lumoplayer$", 5000));
        QVERIFY(!desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok());
        QVERIFY(desktop.findWindowByName(Notice, 5000));
        QTest::qWait(1500);
        QVERIFY(desktop.screenshot(Artifacts + "/e2e-notice.png"));
        QCOMPARE(settings.requestsFor("/settingLumo.txt"), 1);

        // A left click on the icon shows the window with its guide page.
        desktop.xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"});
        QVERIFY(desktop.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Lumoplayer$"}, 5000).ok());
        QTest::qWait(4000);
        QVERIFY(desktop.screenshot(Artifacts + "/e2e-main.png"));

        // The clock fetches again 9 s after start.
        QTRY_VERIFY_WITH_TIMEOUT(settings.requestsFor("/settingLumo.txt") >= 2, 15000);

        // Once the notice has gone, the programme on air is announced; a click
        // on it starts the net radio.
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.xdotool({"search", "--onlyvisible", "--name", Notice}).ok(), 40000);
        QTRY_VERIFY_WITH_TIMEOUT(desktop.xdotool({"search", "--onlyvisible", "--name", Notice}).ok(), 20000);
        QTest::qWait(1500);
        QVERIFY(desktop.screenshot(Artifacts + "/e2e-announcement.png"));
        desktop.xdotool({"mousemove", "850", "660", "click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 1, 15000);

        // Tray menu: Stop (second item) ends it.
        QVERIFY(pickFromMenu(desktop, *icon, 3, {"Down", "Down", "Return"},
                             [&] { return station.listeners(IcecastStation::NetMount) == 0; }));

        // Tray menu: Play (third item) starts the current channel again.
        QVERIFY(pickFromMenu(desktop, *icon, 3, {"Down", "Down", "Down", "Return"},
                             [&] { return station.listeners(IcecastStation::NetMount) == 1; }));

        // The channel button opens the channel menu; FM (second item) plays.
        // ButtonEx1 on the centred window.
        QVERIFY(pickFromMenu(desktop, QPoint(632, 279), 1, {"Down", "Down", "Return"},
                             [&] { return station.listeners(IcecastStation::FmMount) == 1; }));
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 0, 15000);
        QTest::qWait(3500); // long enough for the station's title
        QVERIFY(desktop.screenshot(Artifacts + "/e2e-fm.png"));

        // Another left click on the icon hides the window; playing goes on.
        desktop.xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::FmMount), 1, 5000); // the status page counts a little later

        // Exit (last item) ends the program and leaves no icon behind.
        QVERIFY(pickFromMenu(desktop, *icon, 3, {"Up", "Return"},
                             [&] { return !player.isRunning(); }));
        QVERIFY2(player.endsCleanly(0), qPrintable(player.describe()));
        QVERIFY(!desktop.trayIconCentre());
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::FmMount), 0, 10000);
    }

    // 退出 and the desktop's Quit end the program whatever is open or under
    // way: the notice pop-up showing (it declines to close while it fades),
    // and a play request waiting for a settings fetch that does not answer.
    void exitEndsTheProgram_data()
    {
        QTest::addColumn<bool>("viaBus");
        QTest::addColumn<bool>("duringFetch");
        QTest::newRow("tray menu, notice showing") << false << false;
        QTest::newRow("media controls' Quit, notice showing") << true << false;
        QTest::newRow("tray menu, a play waiting for the fetch") << false << true;
    }
    void exitEndsTheProgram()
    {
        QFETCH(bool, viaBus);
        QFETCH(bool, duringFetch);
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        PrivateSessionBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
        IcecastStation station;
        QVERIFY2(station.ok(), qPrintable(station.errorString()));
        QTemporaryDir work;
        QProcess make;
        make.start(testsupport::sourcePath("demo/make-settings"), {work.path(), QString::number(station.port())});
        QVERIFY(make.waitForFinished(10000) && make.exitCode() == 0);
        LoopbackHttpServer settings;
        QVERIFY2(settings.start(), qPrintable(settings.errorString()));
        settings.serveFolder(work.path() + "/web");

        PlayerProcess player({.base = desktop.environment(),
                              .settingsHost = QStringLiteral("127.0.0.1:%1").arg(settings.port()),
                              .busAddress = bus.address(),
                              .forwardConsole = true});
        QVERIFY(player.start());
        const std::optional<QPoint> icon = desktop.waitForTrayIcon(15000);
        QVERIFY(icon);
        QVERIFY(waitFor([&] { return desktop.xdotool({"search", "--onlyvisible", "--name", Notice}).ok(); },
                        15000));

        QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
        const auto call = [&](const QString &interface, const QString &method) {
            const QDBusMessage message = QDBusMessage::createMethodCall(
                QStringLiteral("org.mpris.MediaPlayer2.lumoplayer"), QStringLiteral("/org/mpris/MediaPlayer2"),
                interface, method);
            return client.call(message, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
        };
        QVERIFY(waitFor([&] { return call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Stop")); },
                        15000));
        if (duringFetch) {
            // The clock's first tick fetches again, 9 s after start: held.
            QFile file(work.path() + "/web/settingLumo.txt");
            QVERIFY(file.open(QIODevice::ReadOnly));
            LoopbackHttpServer::Reply held = LoopbackHttpServer::Reply::of(200, file.readAll());
            held.mode = LoopbackHttpServer::Reply::Mode::Held;
            settings.setReply("/settingLumo.txt", held);
            QVERIFY(waitFor([&] { return settings.heldCount() == 1; }, 30000));
            QVERIFY(call(QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Play")));
        }

        // Without a window manager the pop-up lies over the tray: moved aside,
        // as a person would drag it, it is still up.
        if (!viaBus)
            QVERIFY(desktop.xdotool({"search", "--onlyvisible", "--name", Notice, "windowmove", "100", "100"}).ok());
        QVERIFY(desktop.xdotool({"search", "--onlyvisible", "--name", Notice}).ok());

        QElapsedTimer took;
        took.start();
        if (viaBus)
            QVERIFY(call(QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Quit")));
        else
            QVERIFY(pickFromMenu(desktop, *icon, 3, {"Up", "Return"},
                                 [&] { return !player.isRunning(); }));
        QVERIFY2(player.endsCleanly(30000), qPrintable(player.describe()));
        qInfo("the program ended %lld ms after the request", took.elapsed());
        QVERIFY(!desktop.trayIconCentre());
        if (duringFetch) {
            settings.release();
            QVERIFY(waitFor([&] { return settings.heldCount() == 0; }, 10000));
            QCOMPARE(station.listeners(IcecastStation::NetMount), 0);
            QCOMPARE(station.listeners(IcecastStation::FmMount), 0);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
};

QTEST_GUILESS_MAIN(TstEndToEnd)
#include "tst_e2e.moc"
