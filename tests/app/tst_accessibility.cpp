// The player used through AT-SPI alone, as a screen reader uses it: a real
// client (pyatspi) on the accessibility bus of a private session, the player
// on a real desktop with a tray host, playing a real station on loopback.
// Every job is done through the reader's objects; what it did is checked
// outside them: the station's listeners, the desktop's media controls
// (MPRIS) and the windows on the screen.
#include "tests/support/AtSpiSession.h"
#include "tests/support/IcecastStation.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PlayerStage.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using testsupport::AtSpiClient;
using testsupport::AtSpiSession;
using testsupport::PlayerProcess;
using testsupport::PlayerStage;
using testsupport::XvfbDesktop;

namespace {
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.lumoplayer");
const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");

testsupport::SettingsText settingsFor(const testsupport::PlayerStage &stage)
{
    const IcecastStation &station = *stage.station;
    return stage.stationSettings()
        .with("url", station.baseUrl() + "/guide.html")
        .with("softdownurl", station.baseUrl() + "/setup.html")
        .with("notice", "旧的通知")
        .with("noticeurl", station.baseUrl() + "/notice.html")
        .with("noticedate", "2000-01-01");
}

// A property of the player's MPRIS Player object, read over the private bus.
QVariant mpris(const QDBusConnection &bus, const QString &property)
{
    QDBusMessage get = QDBusMessage::createMethodCall(MprisName, MprisPath, "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.mpris.MediaPlayer2.Player") << property;
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

bool ok(const QJsonObject &answer)
{
    return answer.value(QStringLiteral("ok")).toBool();
}

QString said(const QJsonObject &answer)
{
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

bool hasState(const QJsonObject &object, const char *state)
{
    return object.value(QStringLiteral("states")).toArray().contains(QString::fromLatin1(state));
}

bool shows(const QJsonObject &windows, const QString &role, const QString &name)
{
    for (const QJsonValue window : windows.value(QStringLiteral("windows")).toArray())
        if (window[QStringLiteral("role")] == role && window[QStringLiteral("name")] == name)
            return true;
    return false;
}
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void everyJobThroughTheScreenReadersObjects()
    {
        XvfbDesktop desktop(XvfbDesktop::WithTray);
        QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
        PlayerStage stage;
        QVERIFY2(stage.ok(), qPrintable(stage.errorString()));
        IcecastStation &station = *stage.station;
        QDBusConnection dbus = QDBusConnection::connectToBus(stage.bus.address(), QStringLiteral("a11y"));
        AtSpiSession atspi(stage.bus.address(), desktop.environment());
        QVERIFY2(atspi.ok(), qPrintable(atspi.errorString()));
        QVERIFY(station.writeWebFile("guide.html", "<html><body>guide</body></html>"));
        QVERIFY(stage.serve(settingsFor(stage)));

        PlayerProcess player({.base = atspi.environment(),
                              .settingsHost = stage.settings.host(),
                              .busAddress = stage.bus.address(),
                              .program = QStringLiteral("lumoplayer_a11y")});
        QVERIFY(player.start());
        QVERIFY(desktop.waitForTrayIcon(15000));
        QTRY_VERIFY_WITH_TIMEOUT(dbus.interface()->isServiceRegistered(MprisName), 15000);
        const auto windowShown = [&](const char *name) {
            return desktop.xdotool({"search", "--onlyvisible", "--name", QString::fromUtf8(name)}).ok();
        };
        // The window up, as launching the player again brings it.
        QCOMPARE(player.runAgain(15000), 0);
        QTRY_VERIFY_WITH_TIMEOUT(windowShown("^Lumoplayer$"), 10000);

        AtSpiClient reader(atspi);
        QVERIFY2(reader.ok(), qPrintable(reader.errors()));
        const QJsonObject app = reader.askUntil(QStringLiteral("app lumoplayer"), ok);
        QVERIFY2(ok(app), qPrintable(said(app)));

        // The main window is a window with its name, no anonymous box.
        const QJsonObject windows = reader.askUntil(QStringLiteral("windows"), [](const QJsonObject &answer) {
            return shows(answer, QStringLiteral("frame"), QStringLiteral("Lumo网络电台"));
        });
        QVERIFY2(shows(windows, QStringLiteral("frame"), QStringLiteral("Lumo网络电台")), qPrintable(said(windows)));
        reader.ask(QStringLiteral("events")); // what came so far is not what this test is after

        // Press 播放: the station has a listener, the desktop is told it plays.
        const QJsonObject play = reader.ask(QStringLiteral("find name=播放"));
        QCOMPARE(play.value(QStringLiteral("role")).toString(), QStringLiteral("push button"));
        QVERIFY2(ok(reader.ask(QStringLiteral("press name=播放"))), qPrintable(reader.errors()));
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(mpris(dbus, "PlaybackStatus").toString(), QStringLiteral("Playing"), 10000);

        // The status and the elapsed time read as the window shows them.
        const auto named = [](const QString &name) {
            return [name](const QJsonObject &answer) { return answer[QStringLiteral("name")] == name; };
        };
        const QJsonObject status = reader.askUntil(QStringLiteral("find desc=状态"), named(QStringLiteral("正在播放")));
        QVERIFY2(named(QStringLiteral("正在播放"))(status), qPrintable(said(status)));
        const QJsonObject elapsed = reader.askUntil(QStringLiteral("find desc=播放时间"), [](const QJsonObject &answer) {
            const QString time = answer[QStringLiteral("name")].toString();
            return time.size() == 5 && time != QStringLiteral("00:00");
        });
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$")).match(elapsed[QStringLiteral("name")].toString()).hasMatch()
                     && elapsed[QStringLiteral("name")] != QStringLiteral("00:00"),
                 qPrintable(said(elapsed)));
        // The lit mark reads checked; the other does not.
        const QJsonObject lit = reader.ask(QStringLiteral("find name=播放"));
        QVERIFY2(hasState(lit, "checked"), qPrintable(said(lit)));
        QVERIFY(!hasState(reader.ask(QStringLiteral("find name=停止")), "checked"));

        // The change of status came as an event a screen reader speaks: a
        // notification appearing with the new status as its name.
        // (Said at most once a second: the last status may come a moment later.)
        QJsonArray events;
        bool statusHeard = false;
        const QDeadlineTimer deadline(5000);
        while (!statusHeard && !deadline.hasExpired()) {
            for (const QJsonValue event : reader.ask(QStringLiteral("events")).value(QStringLiteral("events")).toArray()) {
                events.append(event);
                statusHeard |= event[QStringLiteral("type")] == QStringLiteral("object:state-changed:showing")
                            && event[QStringLiteral("role")] == QStringLiteral("notification")
                            && event[QStringLiteral("name")] == QStringLiteral("正在播放");
            }
            QTest::qWait(100);
        }
        QVERIFY2(statusHeard, QJsonDocument(events).toJson(QJsonDocument::Compact).constData());

        // The volume slider set to 80: the knob takes its nearest place (its
        // places are 2.8 apart), and the slider and the desktop both read
        // back the 80 that was set.
        const QJsonObject knob = reader.ask(QStringLiteral("find name=音量"));
        QCOMPARE(knob.value(QStringLiteral("role")).toString(), QStringLiteral("slider"));
        QCOMPARE(knob.value(QStringLiteral("max")).toDouble(), 100.0);
        QVERIFY(ok(reader.ask(QStringLiteral("set name=音量 80"))));
        QTRY_COMPARE_WITH_TIMEOUT(mpris(dbus, "Volume").toDouble(), 0.8, 10000);
        const double volume = mpris(dbus, "Volume").toDouble();
        QCOMPARE(reader.ask(QStringLiteral("find name=音量")).value(QStringLiteral("value")).toDouble(), 80.0);
        // Increase is one place of the knob up.
        QVERIFY(ok(reader.ask(QStringLiteral("action name=音量 Increase"))));
        QTRY_VERIFY_WITH_TIMEOUT(mpris(dbus, "Volume").toDouble() > volume + 0.01, 10000);

        // The channel button opens its menu; its FM item, pressed, plays FM.
        const QJsonObject channel = reader.ask(QStringLiteral("find name=频道切换"));
        QVERIFY2(channel.value(QStringLiteral("actions")).toArray().contains(QStringLiteral("Press")), qPrintable(said(channel)));
        QVERIFY(ok(reader.ask(QStringLiteral("press name=频道切换"))));
        const QJsonObject fm = reader.askUntil(QStringLiteral("find name=调频广播&showing=1"), ok);
        QVERIFY2(ok(fm), qPrintable(said(fm)));
        QVERIFY(ok(reader.ask(QStringLiteral("press name=调频广播&showing=1"))));
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::FmMount), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 0, 15000);
        // The button now says the channel, as its tooltip does.
        const QJsonObject chosen = reader.askUntil(QStringLiteral("find role=push button&name=当前频道:调频广播"), ok);
        QCOMPARE(chosen.value(QStringLiteral("name")).toString(), QStringLiteral("当前频道:调频广播"));

        // About: a dialog whose text reads, closed again by a press on it.
        QVERIFY(ok(reader.ask(QStringLiteral("press name=关于Lumo网络电台"))));
        QTRY_VERIFY_WITH_TIMEOUT(windowShown("^ABOUT US$"), 10000);
        const QJsonObject dialog = reader.askUntil(QStringLiteral("windows"), [](const QJsonObject &answer) {
            return shows(answer, QStringLiteral("dialog"), QStringLiteral("关于Lumo网络电台"));
        });
        QVERIFY2(shows(dialog, QStringLiteral("dialog"), QStringLiteral("关于Lumo网络电台")), qPrintable(said(dialog)));
        const QJsonObject intro = reader.ask(QStringLiteral("find window=关于Lumo网络电台&desc=按下即关闭"));
        QVERIFY2(intro[QStringLiteral("name")].toString().startsWith(QStringLiteral("Lumo网络电台是")), qPrintable(said(intro)));
        QVERIFY(ok(reader.ask(QStringLiteral("press window=关于Lumo网络电台&desc=按下即关闭"))));
        QTRY_VERIFY_WITH_TIMEOUT(!windowShown("^ABOUT US$"), 10000);
        QVERIFY(hasState(reader.askUntil(QStringLiteral("find name=Lumo网络电台"),
                                         [](const QJsonObject &a) { return hasState(a, "sensitive"); }),
                         "sensitive")); // the main window takes input again

        // 停止: the station loses its listener, the desktop is told.
        QVERIFY(ok(reader.ask(QStringLiteral("press name=停止"))));
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::FmMount), 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(mpris(dbus, "PlaybackStatus").toString(), QStringLiteral("Stopped"), 10000);
        QVERIFY(hasState(reader.askUntil(QStringLiteral("find name=停止"),
                                         [](const QJsonObject &a) { return hasState(a, "checked"); }),
                         "checked"));

        // The hide mark hides the window (a tray shows the icon here).
        QVERIFY(ok(reader.ask(QStringLiteral("press name=隐藏"))));
        QTRY_VERIFY_WITH_TIMEOUT(!windowShown("^Lumoplayer$"), 10000);

        QDBusMessage quit = QDBusMessage::createMethodCall(MprisName, MprisPath, "org.mpris.MediaPlayer2", "Quit");
        dbus.asyncCall(quit);
        QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
        QCOMPARE(player.console(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
