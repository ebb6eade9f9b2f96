// The whole program with the notification areas of today's desktops: a panel
// that shows StatusNotifierItems (the tests' own, speaking the protocol as
// Plasma's and GNOME's panels do, on a private session bus) there before the
// player, after it, and restarting; no notification area at all; and an
// XEmbed tray (trayer). Also what a question box or a show request during
// start-up must not take away: the tray's menu and middle click, a window the
// user asked for.
#include "tests/support/IcecastStation.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PlayerStage.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SettingsText.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/StatusNotifierHost.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using testsupport::PlayerProcess;
using testsupport::PlayerStage;
using testsupport::quietSettings;
using testsupport::StatusNotifierHost;
using testsupport::XvfbDesktop;

namespace {
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.lumoplayer");
const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
// The main window's hide mark, the window centred on the 1024 x 768 screen
// (at 337, 243): the mark is 320..345 x 0..25 of the window.
const QPoint HideMark(337 + 332, 243 + 12);

bool windowShown(const XvfbDesktop &desktop)
{
    return desktop.xdotool({"search", "--onlyvisible", "--name", "^Lumoplayer$"}).ok();
}

QByteArray focusedWindowName(const XvfbDesktop &desktop)
{
    return desktop.xdotool({"getwindowfocus", "getwindowname"}).out.trimmed();
}

// The processes under pid (its helpers), by /proc.
QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found;
    QList<qint64> parents{pid};
    while (!parents.isEmpty()) {
        const qint64 parent = parents.takeFirst();
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 child = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == parent && fields.at(0) != "Z") {
                found.append(child);
                parents.append(child);
            }
        }
    }
    return found;
}

bool anyAlive(const QList<qint64> &pids)
{
    return std::any_of(pids.begin(), pids.end(), [](qint64 pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    });
}

// The player's MPRIS Volume, read over the private bus (-1 when unanswered).
double mprisVolume(const QDBusConnection &bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(MprisName, MprisPath, "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Volume");
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toDouble();
}

// The item the host holds for the player (the first), waiting up to timeoutMs.
QString waitForItem(const StatusNotifierHost &host, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (host.items().isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    return host.items().value(0);
}
} // namespace

class TstTrayHosts : public QObject {
    Q_OBJECT
private slots:
    void statusNotifierPanel();
    void lateAndRestartingPanel();
    void questionBoxLeavesTheTrayLive_data();
    void questionBoxLeavesTheTrayLive();
    void showRequestDuringStartUpStands();
};

// A panel on the bus before the player: it lists the five entries of the
// tray menu, Activate shows the window with the keyboard's focus, the wheel
// turns the volume, the pictures suit a panel, and 退出 from the menu ends the
// player and every helper it started.
void TstTrayHosts::statusNotifierPanel()
{
    XvfbDesktop desktop; // no XEmbed tray: the panel is the only notification area
    QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
    PlayerStage stage({.panel = true});
    QVERIFY2(stage.ok(), qPrintable(stage.errorString()));
    StatusNotifierHost &host = *stage.panel;
    IcecastStation &station = *stage.station;
    QDBusConnection client = QDBusConnection::connectToBus(stage.bus.address(), QStringLiteral("panel client"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("panel client")); });
    QVERIFY(stage.serve(stage.stationSettings()
                            .with("url", "http://" + stage.settings.host() + "/guide.html")
                            .with("noticedate", "2000-01-01")));
    QVERIFY(stage.settings.writeFile("guide.html", "<html><body>guide</body></html>"));

    PlayerProcess player({desktop.environment(), stage.settings.host(), stage.bus.address()});
    QVERIFY(player.start());
    const QString item = waitForItem(host, 20000);
    QVERIFY2(!item.isEmpty(), "the player offered no item to the panel");
    QTest::qWait(500);
    QVERIFY2(!windowShown(desktop), "the window should stay in the notification area");

    // What the panel reads.
    const QVariantMap properties = host.properties(item);
    QCOMPARE(properties.value("ItemIsMenu").toBool(), false);
    QCOMPARE(properties.value("Status").toString(), QStringLiteral("Active"));
    QCOMPARE(host.toolTipTitle(item), QStringLiteral("Lumo电台播放器"));
    const QList<QSize> sizes = host.iconSizes(item);
    int largest = 0;
    for (const QSize &size : sizes)
        largest = std::max(largest, size.width());
    qInfo("pictures offered: %lld, the largest %d px", qlonglong(sizes.size()), largest);
    QVERIFY(largest >= 22);
    for (int size : {16, 22, 24, 32, 48, 96})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));

    // The menu as the panel draws it.
    const QList<QPair<int, QString>> menu = host.menu(item);
    QStringList labels;
    for (const auto &entry : menu)
        labels << entry.second;
    QCOMPARE(labels, (QStringList{"关于", "停止", "播放", "显示", "退出"}));

    // Activate: the left click shows the window, with the keyboard's focus.
    QVERIFY(host.call(item, "Activate", {0, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(desktop), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(focusedWindowName(desktop), QByteArray("Lumoplayer"), 10000);

    // The wheel over the icon turns the volume, both ways (the knob starts
    // at the loud end of its track). This panel counts as GTK's panels do:
    // one a notch, down positive.
    const double before = mprisVolume(client);
    QVERIFY(before >= 0);
    QVERIFY(host.call(item, "Scroll", {4, QStringLiteral("vertical")}));
    QTRY_VERIFY_WITH_TIMEOUT(mprisVolume(client) < before, 10000);
    const double softer = mprisVolume(client);
    QVERIFY(host.call(item, "Scroll", {-2, QStringLiteral("vertical")}));
    QTRY_VERIFY_WITH_TIMEOUT(mprisVolume(client) > softer, 10000);

    // SecondaryActivate, the middle click: plays, and again: stops.
    QVERIFY(host.call(item, "SecondaryActivate", {0, 0}));
    QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 1, 20000);
    QVERIFY(host.call(item, "SecondaryActivate", {0, 0}));
    QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 0, 20000);

    // 退出 from the panel's menu: the player ends, its helpers with it.
    QTRY_VERIFY_WITH_TIMEOUT(!descendants(player.pid()).isEmpty(), 30000); // the guide page's helper
    const QList<qint64> helpers = descendants(player.pid());
    QElapsedTimer took;
    took.start();
    QVERIFY(host.clickMenu(item, menu.last().first));
    QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
    qInfo("退出 from the panel's menu ended the player after %lld ms", qlonglong(took.elapsed()));
    QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(helpers), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(host.items().isEmpty(), 5000);
    QCOMPARE(player.console(), QByteArray());
}

// No notification area at start: the window is shown and its hide mark ends
// the program. A panel that starts later gets the icon within seconds (and
// the mark hides again); one that restarts gets it again.
void TstTrayHosts::lateAndRestartingPanel()
{
    XvfbDesktop desktop;
    QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
    PrivateSessionBus bus;
    QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
    StatusNotifierHost host(bus.address());
    StaticWebServer settings;
    QVERIFY2(settings.ok(), qPrintable(settings.errorString()));
    QVERIFY(settings.writeFile("settingLumo.txt", quietSettings()));

    PlayerProcess player({desktop.environment(), settings.host(), bus.address()});
    QVERIFY(player.start());
    // Nothing to show an icon: the window is the way in.
    QVERIFY2(QTest::qWaitFor([&] { return windowShown(desktop); }, 30000),
             qPrintable(player.describe() + ": " + QString::fromLocal8Bit(player.console())));

    QElapsedTimer late;
    late.start();
    QVERIFY(host.start());
    QVERIFY2(!waitForItem(host, 5000).isEmpty(), "a panel started after the player got no icon");
    qInfo("a panel started after the player got the icon after %lld ms", qlonglong(late.elapsed()));

    // With the icon there the mark hides, and the player stays.
    QTest::qWait(300);
    QVERIFY(desktop.xdotool({"mousemove", QString::number(HideMark.x()), QString::number(HideMark.y()), "click", "1"}).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!windowShown(desktop), 10000);
    QVERIFY(player.isRunning());
    QVERIFY(host.call(host.items().value(0), "Activate", {0, 0}));
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(desktop), 10000);

    // The panel restarts.
    for (int round = 1; round <= 2; ++round) {
        host.stop();
        QElapsedTimer again;
        again.start();
        QVERIFY(host.start());
        QVERIFY2(!waitForItem(host, 5000).isEmpty(), "a panel that restarted got no icon");
        qInfo("a restarted panel got the icon after %lld ms", qlonglong(again.elapsed()));
    }

    // The panel goes for good: no notification area left, and the mark ends the player.
    host.stop();
    QTest::qWait(500);
    QVERIFY(desktop.xdotool({"mousemove", QString::number(HideMark.x()), QString::number(HideMark.y()), "click", "1"}).ok());
    QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
    QCOMPARE(player.console(), QByteArray());
}

void TstTrayHosts::questionBoxLeavesTheTrayLive_data()
{
    QTest::addColumn<bool>("panel");       // a StatusNotifierItem panel, else trayer's XEmbed tray
    QTest::addColumn<bool>("middleClick"); // the middle click during the question, else 退出
    QTest::newRow("XEmbed tray: 退出 while the update offer is up") << false << false;
    QTest::newRow("XEmbed tray: the middle click while the update offer is up") << false << true;
    QTest::newRow("panel: 退出 while the update offer is up") << true << false;
}

// The update offer comes with every load that finds a newer version: at
// start (before the icon) and again at the clock's first load, 9 s later,
// with the icon there. While it waits for its answer the tray still works.
void TstTrayHosts::questionBoxLeavesTheTrayLive()
{
    QFETCH(bool, panel);
    QFETCH(bool, middleClick);
    XvfbDesktop desktop(panel ? XvfbDesktop::NoTray : XvfbDesktop::WithTray);
    QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
    PlayerStage stage({.panel = panel});
    QVERIFY2(stage.ok(), qPrintable(stage.errorString()));
    IcecastStation &station = *stage.station;
    QVERIFY(stage.serve(stage.stationSettings()
                            .with("url", "http://127.0.0.1:9/guide.html")
                            .with("softvol", "2") // newer than the player
                            .with("softdownurl", "http://127.0.0.1:9/setup.html")
                            .with("noticedate", "2000-01-01")));
    PlayerProcess player({desktop.environment(), stage.settings.host(), stage.bus.address()});
    QVERIFY(player.start());

    const auto offer = [&] { return desktop.findWindowByName(QStringLiteral("^Lumo网络电台$"), 0); };
    const auto answer = [&](qulonglong box) {
        // No window manager: the box gets the focus first, then the key.
        desktop.xdotool({"windowfocus", "--sync", QString::number(box)});
        return desktop.xdotool({"key", "Escape"}).ok();
    };
    // At start the offer comes before the icon: answered no.
    std::optional<qulonglong> box;
    QTRY_VERIFY_WITH_TIMEOUT((box = offer()).has_value(), 20000);
    QVERIFY(answer(*box));
    QTRY_VERIFY_WITH_TIMEOUT(!offer(), 10000);
    std::optional<QPoint> icon;
    QString item;
    if (panel)
        QVERIFY(!(item = waitForItem(*stage.panel, 10000)).isEmpty());
    else
        QVERIFY((icon = desktop.waitForTrayIcon(10000)).has_value());

    // The clock's load asks again.
    QTRY_VERIFY_WITH_TIMEOUT((box = offer()).has_value(), 30000);
    QTest::qWait(300);
    if (middleClick) {
        // Heard while the question waits; it plays once the load it waits for has ended.
        QVERIFY(desktop.xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "2"}).ok());
        QTest::qWait(500);
        QVERIFY(answer(*box));
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 1, 20000);
        return;
    }
    QElapsedTimer took;
    took.start();
    if (panel) {
        const QList<QPair<int, QString>> menu = stage.panel->menu(item);
        QVERIFY(!menu.isEmpty());
        QCOMPARE(menu.last().second, QStringLiteral("退出"));
        QVERIFY(stage.panel->clickMenu(item, menu.last().first));
    } else {
        // The right click opens the tray menu; 退出 is its last entry.
        QVERIFY(desktop.xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "3"}).ok());
        QTRY_VERIFY_WITH_TIMEOUT(desktop.xdotool({"search", "--onlyvisible", "--class", "lumoplayer"}).out.count('\n') >= 2, 5000);
        QTest::qWait(300);
        QVERIFY(desktop.xdotool({"key", "Up", "Return"}).ok());
    }
    QVERIFY2(player.endsCleanly(5000), qPrintable(player.describe()));
    qInfo("退出 ended the player %lld ms after it was chosen, the question still up", qlonglong(took.elapsed()));
    QVERIFY(took.elapsed() < 2500);
}

// A show request (the media controls' Raise) while the first settings fetch
// waits for the server: the window comes up then, and the end of start-up
// leaves it up, counted as shown (the next left click on the icon hides it).
void TstTrayHosts::showRequestDuringStartUpStands()
{
    XvfbDesktop desktop(XvfbDesktop::WithTray);
    QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
    PrivateSessionBus bus;
    QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("raise client"));
    const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("raise client")); });
    LoopbackHttpServer settings;
    QVERIFY2(settings.start(), qPrintable(settings.errorString()));
    LoopbackHttpServer::Reply held = LoopbackHttpServer::Reply::of(200, quietSettings());
    held.mode = LoopbackHttpServer::Reply::Mode::Held;
    settings.setReply("/settingLumo.txt", held);

    PlayerProcess player({desktop.environment(), QStringLiteral("127.0.0.1:%1").arg(settings.port()), bus.address()});
    QVERIFY(player.start());
    QTRY_COMPARE_WITH_TIMEOUT(settings.heldCount(), 1, 20000);
    const QDBusMessage raise = QDBusMessage::createMethodCall(MprisName, MprisPath, "org.mpris.MediaPlayer2", "Raise");
    QTRY_VERIFY_WITH_TIMEOUT(client.call(raise, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage, 10000);
    QVERIFY2(settings.heldCount() == 1 || desktop.trayIconCentre() == std::nullopt, "the fetch ended before the request");
    QTRY_VERIFY_WITH_TIMEOUT(windowShown(desktop), 10000);

    // Start-up ends (the server answers, or the fetch gives up); the icon docks.
    settings.release();
    const std::optional<QPoint> icon = desktop.waitForTrayIcon(15000);
    QVERIFY(icon);
    QTest::qWait(1000);
    QVERIFY2(windowShown(desktop), "the end of start-up hid the window the user asked for");

    // Counted as shown: one left click hides it.
    QVERIFY(desktop.xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click", "1"}).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!windowShown(desktop), 10000);
    player.process().terminate();
    QVERIFY(player.process().waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TstTrayHosts)
#include "tst_tray_hosts.moc"
