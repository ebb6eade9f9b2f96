// The player's media controls on a private session bus, driven by a client on
// its own connection as a desktop's media keys would drive them: what the bus
// sees of both interfaces, play and stop requests reaching a real station on
// loopback, the status and metadata signalled as the player changes (a title
// changed mid-play included), the volume in step with the knob, Raise, Quit,
// and calls answered at once while the settings are being fetched. No window:
// the service works with the playback controller and the knob alone.
#include "tests/support/IcecastStation.h"
#include "mpris/MprisLogic.h"
#include "mpris/MprisService.h"
#include "platform/media/StreamPlayer.h"
#include "playback/fmenu.h"
#include "tests/playback/PlaybackRig.h"
#include "tests/support/PrivateSessionBus.h"
#include "playback/VolumeKnob.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTest>
#include <clocale>

namespace {
const QString Root = QStringLiteral("org.mpris.MediaPlayer2");
const QString Player = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
QString g_busAddress;

// A desktop's side of the bus: its own connection, calls made without
// blocking the player's event loop, and the PropertiesChanged signals it saw.
class Client : public QObject {
    Q_OBJECT
public:
    QDBusConnection bus = QDBusConnection::connectToBus(g_busAddress, QStringLiteral("client"));
    QList<QVariantMap> changes; // Player properties, as signalled

    Client()
    {
        bus.connect(QString::fromLatin1(MprisBusName), QString::fromLatin1(MprisObjectPath), Properties,
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(changed(QString, QVariantMap, QStringList)));
    }
    ~Client() override { QDBusConnection::disconnectFromBus(QStringLiteral("client")); }

    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &args = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(MprisBusName),
                                                              QString::fromLatin1(MprisObjectPath), interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = bus.asyncCall(message, 10000);
        const QDeadlineTimer deadline(12000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QTest::qWait(20);
        return pending.reply();
    }
    QVariant get(const QString &interface, const QString &property)
    {
        const QDBusMessage reply = call(Properties, QStringLiteral("Get"), {interface, property});
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
    }
    QVariantMap metadata()
    {
        return qdbus_cast<QVariantMap>(get(Player, QStringLiteral("Metadata")).value<QDBusArgument>());
    }
    // The last signalled value of a Player property, if it was signalled.
    QVariant lastSignalled(const QString &property) const
    {
        for (auto it = changes.crbegin(); it != changes.crend(); ++it)
            if (it->contains(property))
                return it->value(property);
        return {};
    }
    QString lastSignalledTitle() const
    {
        const QVariant metadata = lastSignalled(QStringLiteral("Metadata"));
        if (!metadata.isValid())
            return {};
        return qdbus_cast<QVariantMap>(metadata.value<QDBusArgument>()).value(QStringLiteral("xesam:title")).toString();
    }

private slots:
    void changed(const QString &interface, const QVariantMap &properties, const QStringList &)
    {
        if (interface == Player)
            changes.append(properties);
    }
};

// The parts the service works with: the real player (no sound output), the
// playback controller on a stand-in window, the volume knob on a widget of
// its own, and a main window that only notes what it is asked.
struct Rig : FmenuHost, KnobWindow {
    StreamPlayer player{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    PlaybackRig playback{player};
    PlayerState &state = playback.state;
    QWidget knobArea;
    QWidget *voldot = new QWidget(&knobArea);
    VolumeKnob knob{player, *voldot, *this};
    MprisService mpris{{playback.controller, player, knob, state, *this}};
    bool registered = false;
    bool shown = false;
    bool exited = false;

    explicit Rig(const IcecastStation *station = nullptr)
    {
        voldot->setGeometry(290, 55, 8, 12);
        player.setAutoStart(false);
        player.setVolume(50);
        if (station) {
            state.FmStreamUrl = station->url(IcecastStation::FmMount);
            state.NetStreamUrl = station->url(IcecastStation::NetMount);
            state.CurrentStreamUrl = state.NetStreamUrl;
        }
        registered = mpris.registerOn(QDBusConnection::sessionBus());
    }
    ~Rig() override { player.close(); }

    void showMainWindow() override { shown = true; }
    void showAbout() override {}
    void exitProgram() override { exited = true; }
    int LeftTwips() const override { return 0; }
};
} // namespace

class TestMpris : public QObject {
    Q_OBJECT
private slots:
    void playbackStatusFollowsPlayerAndRequest_data()
    {
        QTest::addColumn<int>("playState");
        QTest::addColumn<int>("nplay");
        QTest::addColumn<QString>("status");
        QTest::newRow("playing") << 3 << 1 << "Playing";
        QTest::newRow("stopped after a stop") << 1 << 0 << "Stopped";
        QTest::newRow("ended by itself, play still asked") << 1 << 1 << "Stopped";
        QTest::newRow("connecting after play") << 9 << 1 << "Playing";
        QTest::newRow("buffering after play") << 6 << 1 << "Playing";
        // Silent whatever was asked: a stream that could not be opened, or
        // one waiting to be reached again.
        QTest::newRow("waiting after play") << 7 << 1 << "Stopped";
        QTest::newRow("ready after play: the open failed") << 10 << 1 << "Stopped";
        QTest::newRow("ready, never asked") << 10 << 0 << "Stopped";
        QTest::newRow("paused") << 2 << 1 << "Paused";
        QTest::newRow("undefined") << 0 << 0 << "Stopped";
        QTest::newRow("a number outside the table") << 8 << 1 << "Stopped";
    }
    void playbackStatusFollowsPlayerAndRequest()
    {
        QFETCH(int, playState);
        QFETCH(int, nplay);
        QFETCH(QString, status);
        QCOMPARE(PlaybackStatusFor(static_cast<PlayState>(playState), qint16(nplay)), status);
    }

    void metadataNamesStationChannelAndTitle_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("streamTitle"); // "-": none readable
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("trackId");
        QTest::newRow("net radio with a title") << "net" << "午夜心声" << "午夜心声" << "网络电台"
                                                << "/org/lumo/Player/channel/net";
        QTest::newRow("FM with a title") << "fm" << "Song <b>x</b>" << "Song <b>x</b>" << "调频广播"
                                         << "/org/lumo/Player/channel/fm";
        QTest::newRow("no title: the channel") << "fm" << "-" << "调频广播" << "调频广播"
                                               << "/org/lumo/Player/channel/fm";
        QTest::newRow("blank title: the channel") << "net" << "  " << "网络电台" << "网络电台"
                                                  << "/org/lumo/Player/channel/net";
        QTest::newRow("nothing current yet") << "" << "-" << "网络电台" << "网络电台"
                                             << "/org/lumo/Player/channel/net";
    }
    void metadataNamesStationChannelAndTitle()
    {
        QFETCH(QString, current);
        QFETCH(QString, streamTitle);
        QFETCH(QString, title);
        QFETCH(QString, album);
        QFETCH(QString, trackId);
        PlayerState state;
        state.FmStreamUrl = QStringLiteral("http://127.0.0.1:9/fm.mp3");
        state.NetStreamUrl = QStringLiteral("http://127.0.0.1:9/net.mp3");
        state.CurrentStreamUrl = current == "fm" ? state.FmStreamUrl : current == "net" ? state.NetStreamUrl : QString();
        const QVariantMap map =
            MetadataFor(state, streamTitle == "-" ? std::nullopt : std::optional<QString>(streamTitle));
        QCOMPARE(map.value("xesam:title").toString(), title);
        QCOMPARE(map.value("xesam:album").toString(), album);
        QCOMPARE(map.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Lumo电台")});
        QCOMPARE(map.value("mpris:trackid").value<QDBusObjectPath>().path(), trackId);
    }

    void busSeesBothInterfaces()
    {
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        const QDBusMessage reply = client.call(QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                               QStringLiteral("Introspect"));
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QString xml = reply.arguments().value(0).toString();
        QVERIFY2(xml.contains(QStringLiteral("<interface name=\"org.mpris.MediaPlayer2\">")), qPrintable(xml));
        QVERIFY2(xml.contains(QStringLiteral("<interface name=\"org.mpris.MediaPlayer2.Player\">")), qPrintable(xml));
        for (const char *method : {"Raise", "Quit", "Play", "Pause", "PlayPause", "Stop", "Next", "Previous", "Seek",
                                   "SetPosition", "OpenUri"})
            QVERIFY2(xml.contains(QStringLiteral("<method name=\"%1\"").arg(QLatin1String(method))), method);
        QVERIFY(xml.contains(QStringLiteral("<signal name=\"Seeked\">")));
    }

    void propertiesAsTheBusReadsThem_data()
    {
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Identity") << Root << "Identity" << QVariant(QStringLiteral("Lumo"));
        QTest::newRow("DesktopEntry") << Root << "DesktopEntry" << QVariant(QStringLiteral("org.lumo.Player"));
        QTest::newRow("CanRaise") << Root << "CanRaise" << QVariant(true);
        QTest::newRow("CanQuit") << Root << "CanQuit" << QVariant(true);
        QTest::newRow("HasTrackList") << Root << "HasTrackList" << QVariant(false);
        QTest::newRow("PlaybackStatus at start") << Player << "PlaybackStatus" << QVariant(QStringLiteral("Stopped"));
        QTest::newRow("Volume at start: 50") << Player << "Volume" << QVariant(0.5);
        QTest::newRow("CanPlay") << Player << "CanPlay" << QVariant(true);
        QTest::newRow("CanPause") << Player << "CanPause" << QVariant(true);
        QTest::newRow("CanControl") << Player << "CanControl" << QVariant(true);
        QTest::newRow("CanSeek") << Player << "CanSeek" << QVariant(false);
        QTest::newRow("CanGoNext") << Player << "CanGoNext" << QVariant(false);
        QTest::newRow("CanGoPrevious") << Player << "CanGoPrevious" << QVariant(false);
        QTest::newRow("Rate") << Player << "Rate" << QVariant(1.0);
    }
    void propertiesAsTheBusReadsThem()
    {
        QFETCH(QString, interface);
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        QCOMPARE(client.get(interface, property), value);
    }

    void requestsReachTheStation()
    {
        IcecastStation station;
        QVERIFY2(station.ok(), qPrintable(station.errorString()));
        QVERIFY(station.setTitle(IcecastStation::NetMount, QStringLiteral("清晨音乐厅")));
        Rig rig(&station);
        QVERIFY(rig.registered);
        Client client;
        const auto listeners = [&] { return station.listeners(IcecastStation::NetMount); };

        client.call(Player, QStringLiteral("Play"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 1, 15000);
        QCOMPARE(rig.playback.controller.nplay, qint16(1));
        QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalled("PlaybackStatus").toString(), QStringLiteral("Playing"), 10000);
        QCOMPARE(client.get(Player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        // The title the station sends once the sound plays.
        QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalledTitle(), QStringLiteral("清晨音乐厅"), 15000);
        QCOMPARE(client.metadata().value("xesam:title").toString(), QStringLiteral("清晨音乐厅"));

        // The station names the next programme mid-play.
        QVERIFY(station.setTitle(IcecastStation::NetMount, QStringLiteral("城市资讯")));
        QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalledTitle(), QStringLiteral("城市资讯"), 15000);
        QCOMPARE(client.metadata().value("xesam:album").toString(), QStringLiteral("网络电台"));

        client.call(Player, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 0, 15000);
        QCOMPARE(rig.playback.controller.nplay, qint16(0));
        QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalled("PlaybackStatus").toString(), QStringLiteral("Stopped"), 10000);

        // PlayPause goes by the last request: play, then stop.
        client.call(Player, QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 1, 15000);
        QCOMPARE(rig.playback.controller.nplay, qint16(1));
        client.call(Player, QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 0, 15000);
        QCOMPARE(rig.playback.controller.nplay, qint16(0));

        // Pause on a live stream stops it.
        client.call(Player, QStringLiteral("Play"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 1, 15000);
        client.call(Player, QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 0, 15000);
        QCOMPARE(rig.playback.controller.nplay, qint16(0));
    }

    void volumeInStepWithTheKnob_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("volume");
        QTest::newRow("full") << 1.0 << 312 << 100;
        QTest::newRow("half") << 0.5 << 294 << 50;
        QTest::newRow("0.41: the nearest a drag gives") << 0.41 << 291 << 42;
        QTest::newRow("silent") << 0.0 << 276 << 0;
        QTest::newRow("above full") << 1.5 << 312 << 100;
        QTest::newRow("below silent") << -0.5 << 276 << 0;
        // Once lost in the arithmetic: 1e15 gave 90, the rest silence.
        QTest::newRow("1e15") << 1e15 << 312 << 100;
        QTest::newRow("1e17") << 1e17 << 312 << 100;
        QTest::newRow("1e308") << 1e308 << 312 << 100;
        QTest::newRow("infinity") << qInf() << 312 << 100;
        QTest::newRow("minus infinity") << -qInf() << 276 << 0;
        QTest::newRow("not a number: unchanged") << qQNaN() << 290 << 50;
    }
    void volumeInStepWithTheKnob()
    {
        QFETCH(double, level);
        QFETCH(int, left);
        QFETCH(int, volume);
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        const QDBusMessage reply = client.call(Properties, QStringLiteral("Set"),
                                               {Player, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(level))});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(rig.voldot->pos(), QPoint(left, 55));
        QCOMPARE(rig.player.volume(), volume);
        if (!qIsNaN(level))
            QCOMPARE(rig.voldot->toolTip(), QStringLiteral("音量:%1").arg(volume));
        QCOMPARE(client.get(Player, QStringLiteral("Volume")).toDouble(), volume / 100.0);
    }

    void knobMovesAreSignalled()
    {
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        rig.knob.step(1); // an arrow key, the wheel
        QTRY_COMPARE(client.lastSignalled("Volume").toDouble(), 0.42);
    }

    void raiseShowsTheWindow()
    {
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        QCOMPARE(client.call(Root, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(rig.shown);
    }

    void withoutABusThePlayerRunsOn()
    {
        QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("disabled:"), QStringLiteral("none"));
        Rig rig;
        MprisService mpris{{rig.playback.controller, rig.player, rig.knob, rig.state, rig}};
        QVERIFY(!mpris.registerOn(none));
        rig.knob.step(1); // nothing to tell, nothing breaks
        QCOMPARE(rig.player.volume(), 42);
    }

    void quitRunsTheShutdown()
    {
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        QCOMPARE(client.call(Root, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(rig.exited);
    }

    // While the settings are being fetched every call answers at once; the
    // requests take effect when the fetch has ended, as if made then: a Play
    // that a Stop cancelled meanwhile never reaches the station.
    void callsAnswerAtOnceWhileSettingsAreFetched()
    {
        IcecastStation station;
        QVERIFY2(station.ok(), qPrintable(station.errorString()));
        Rig rig(&station);
        QVERIFY(rig.registered);
        Client client;
        const auto listeners = [&] { return station.listeners(IcecastStation::NetMount); };

        rig.playback.window.openOperation();
        for (const char *method : {"Play", "PlayPause", "PlayPause", "Stop"})
            QCOMPARE(client.call(Player, QLatin1String(method)).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(rig.playback.controller.nplay, qint16(0));
        QCOMPARE(client.get(Player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        rig.playback.window.endOperation();
        QCOMPARE(rig.player.url(), QString()); // no stream was ever opened
        QCOMPARE(listeners(), 0);

        // A Play alone during the fetch plays once it has ended.
        rig.playback.window.openOperation();
        QCOMPARE(client.call(Player, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(rig.playback.controller.nplay, qint16(1));
        QCOMPARE(rig.player.url(), QString());
        rig.playback.window.endOperation();
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalled("PlaybackStatus").toString(), QStringLiteral("Playing"), 10000);
        client.call(Player, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(), 0, 15000);
    }

    // What the listener hears: a play request for a stream that cannot be
    // opened is not "Playing".
    void failedOpenReadsStopped()
    {
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        QTcpServer refused;
        QVERIFY(refused.listen(QHostAddress::LocalHost));
        rig.state.CurrentStreamUrl = QStringLiteral("http://127.0.0.1:%1/fm.mp3").arg(refused.serverPort());
        refused.close(); // the port now refuses
        client.call(Player, QStringLiteral("Play"));
        QCOMPARE(rig.playback.controller.nplay, qint16(1));
        QTRY_VERIFY_WITH_TIMEOUT(rig.playback.window.label6History.contains(QStringLiteral("正在连接")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.player.playState() != PlayState::Transitioning, 15000);
        QCOMPARE(client.get(Player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalled("PlaybackStatus").toString(), QStringLiteral("Stopped"), 10000);
    }
};

int main(int argc, char *argv[])
{
    PrivateSessionBus bus;
    if (!bus.ok()) {
        qCritical("no private session bus: %s", qPrintable(bus.errorString()));
        return 1;
    }
    bus.applyToThisProcess();
    g_busAddress = bus.address();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    std::setlocale(LC_NUMERIC, "C");
    TestMpris test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpris.moc"
