// The whole program used with the keyboard alone, on a real desktop with a tray
// host, against a real station on loopback: brought forward by launching it
// again, played and stopped with Space and Return, the channel switched from
// the channel button's menu, hidden with Escape -- and nothing printed on the
// console all the while.
#include "tests/support/IcecastStation.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SettingsText.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using testsupport::PlayerProcess;
using testsupport::XvfbDesktop;

namespace {
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.lumoplayer");

// Settings as the station writes them (GBK, CR LF): both channels on the test
// station, no notice of today, no programme table, no newer version.
QByteArray settingsFor(const IcecastStation &station)
{
    return testsupport::SettingsText()
        .with("mmstp", station.url(IcecastStation::FmMount))
        .with("mmswl", station.url(IcecastStation::NetMount))
        .with("url", station.baseUrl() + "/guide.html")
        .with("softdownurl", station.baseUrl() + "/setup.html")
        .with("notice", "旧的通知")
        .with("noticeurl", station.baseUrl() + "/notice.html")
        .with("noticedate", "2000-01-01")
        .bytes();
}

int visibleWindowsOf(const XvfbDesktop &desktop, const QString &className)
{
    const auto found = desktop.xdotool({"search", "--onlyvisible", "--class", className});
    return found.ok() ? int(found.out.trimmed().split('\n').size()) : 0;
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void showPlayStopSwitchHideWithoutAMouse()
    {
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        PrivateSessionBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
        QDBusConnection watcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("watcher"));
        IcecastStation station;
        QVERIFY2(station.ok(), qPrintable(station.errorString()));
        QVERIFY(station.writeWebFile("guide.html", "<html><body>guide</body></html>"));
        StaticWebServer settings;
        QVERIFY2(settings.ok(), qPrintable(settings.errorString()));
        QVERIFY(settings.writeFile("settingLumo.txt", settingsFor(station)));

        PlayerProcess player({.base = desktop.environment(),
                              .settingsHost = settings.host(),
                              .busAddress = bus.address(),
                              .program = QStringLiteral("lumoplayer_keys")});
        QVERIFY(player.start());
        QVERIFY(desktop.waitForTrayIcon(15000));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered(MprisName), 15000);
        const auto shown = [&] { return desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok(); };
        QVERIFY(!shown());

        // Show: the player launched again, as from a terminal or the menu.
        QByteArray againSaid;
        QCOMPARE(player.runAgain(15000, &againSaid), 0);
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 10000);
        // It takes the keyboard's focus.
        QTRY_COMPARE_WITH_TIMEOUT(desktop.xdotool({"getwindowfocus", "getwindowname"}).out.trimmed(),
                                  QByteArray("Lumoplayer"), 10000);

        const auto net = [&] { return station.listeners(IcecastStation::NetMount); };
        const auto fm = [&] { return station.listeners(IcecastStation::FmMount); };
        // Play with Space, stop with Return.
        QVERIFY(desktop.xdotool({"key", "space"}).ok());
        QTRY_COMPARE_WITH_TIMEOUT(net(), 1, 15000);
        QVERIFY(desktop.xdotool({"key", "Return"}).ok());
        QTRY_COMPARE_WITH_TIMEOUT(net(), 0, 15000);

        // Tab past the stop mark to the channel button, Return opens its
        // menu; FM is its second item.
        const int windows = visibleWindowsOf(desktop, "lumoplayer");
        QVERIFY(desktop.xdotool({"key", "--delay", "100", "Tab", "Tab", "Return"}).ok());
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowsOf(desktop, "lumoplayer") > windows, 10000);
        QVERIFY(desktop.xdotool({"key", "--delay", "150", "Down", "Down", "Return"}).ok());
        QTRY_COMPARE_WITH_TIMEOUT(fm(), 1, 15000);
        QCOMPARE(net(), 0);

        // Escape hides the window; the radio plays on.
        QVERIFY(desktop.xdotool({"key", "Escape"}).ok());
        QTRY_VERIFY_WITH_TIMEOUT(!shown(), 10000);
        QCOMPARE(fm(), 1);

        // Quit from the desktop's media controls ends it cleanly.
        QDBusMessage quit = QDBusMessage::createMethodCall(MprisName, "/org/mpris/MediaPlayer2",
                                                           "org.mpris.MediaPlayer2", "Quit");
        watcher.asyncCall(quit);
        QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
        QTRY_COMPARE_WITH_TIMEOUT(fm(), 0, 10000);

        // A whole session -- the web engine shown, the media engine playing --
        // and not a line on the console.
        QCOMPARE(player.console(), QByteArray());
        QCOMPARE(againSaid, QByteArray());
    }

    // Where the tray host offers no keyboard way to the icon (trayer), the
    // tray menu opens from the window with Shift+F10: its 关于 reached so,
    // and Ctrl+Q ends the player as its 退出 does.
    void trayMenuAndQuitFromTheWindow()
    {
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        PrivateSessionBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
        PlayerProcess player({.base = desktop.environment(), .busAddress = bus.address(),
                              .program = QStringLiteral("lumoplayer_keys")});
        QVERIFY(player.start());
        QVERIFY(desktop.waitForTrayIcon(15000));
        QCOMPARE(player.runAgain(15000), 0);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.xdotool({"getwindowfocus", "getwindowname"}).out.trimmed(),
                                  QByteArray("Lumoplayer"), 10000);

        const int windows = visibleWindowsOf(desktop, "lumoplayer");
        QVERIFY(desktop.xdotool({"key", "shift+F10"}).ok());
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowsOf(desktop, "lumoplayer") > windows, 10000);
        // 关于 is the menu's first item.
        QVERIFY(desktop.xdotool({"key", "--delay", "150", "Down", "Return"}).ok());
        const auto aboutShown = [&] {
            return desktop.xdotool({"search", "--onlyvisible", "--name", "^ABOUT US$"}).ok();
        };
        QTRY_VERIFY_WITH_TIMEOUT(aboutShown(), 10000);
        const auto about = desktop.findWindowByName(QStringLiteral("^ABOUT US$"));
        QVERIFY(about);
        QVERIFY(desktop.xdotool({"windowfocus", "--sync", QString::number(*about)}).ok());
        QVERIFY(desktop.xdotool({"key", "Escape"}).ok());
        QTRY_VERIFY_WITH_TIMEOUT(!aboutShown(), 10000);

        // No window manager gives the window the keyboard back: the test does.
        const auto form = desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"});
        QVERIFY(form.ok());
        desktop.xdotool({"windowfocus", QString::fromLatin1(form.out.trimmed().split('\n').first())});
        QTRY_COMPARE_WITH_TIMEOUT(desktop.xdotool({"getwindowfocus", "getwindowname"}).out.trimmed(),
                                  QByteArray("Lumoplayer"), 10000);
        QVERIFY(desktop.xdotool({"key", "ctrl+q"}).ok());
        QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
        QCOMPARE(player.console(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
