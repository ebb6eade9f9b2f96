// The player's media controls on a private session bus, driven by a client on
// its own connection as a desktop's media keys would drive them: what the bus
// sees of both interfaces, play and stop requests reaching a real station on
// loopback, what each call does from each status the desktop is shown
// (connecting and waiting to reach the station again included), the status
// and metadata signalled as the player changes (a title changed mid-play, a
// settings load while FM plays), the volume in step with the knob and refused
// when it is no number, Raise, Quit, Next and Previous (the other channel),
// requests from a dbus-send that did not wait (as a signal or a call asking
// for no reply), and calls answered at once while the settings are being
// fetched. No window: the service works with the playback
// controller and the knob alone.
#include "tests/support/IcecastStation.h"
#include "mpris/MprisLogic.h"
#include "mpris/MprisService.h"
#include "platform/media/StreamPlayer.h"
#include "playback/fmenu.h"
#include "tests/playback/PlaybackRig.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"
#include "playback/VolumeKnob.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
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
// A main window behind the menus that is never asked anything here.
struct NoWindow final : FmenuHost {
    void showMainWindow() override {}
    void showAbout() override {}
    void exitProgram() override {}
};

struct Rig : FmenuHost {
    StreamPlayer player{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    PlaybackRig playback{player};
    QWidget knobArea;
    QWidget *voldot = new QWidget(&knobArea);
    VolumeKnob knob{player, *voldot};
    MprisService mpris{{playback.controller, player, knob, *this}};
    bool registered = false;
    bool shown = false;
    bool exited = false;

    explicit Rig(const IcecastStation *station = nullptr)
    {
        voldot->setGeometry(290, 55, 8, 12);
        player.setAutoStart(false);
        player.setVolume(50);
        if (station) // the start-up load: both channels named, the net radio current
            playback.load(station->url(IcecastStation::NetMount), station->url(IcecastStation::FmMount));
        registered = mpris.registerOn(QDBusConnection::sessionBus());
    }
    ~Rig() override { player.close(); }

    void showMainWindow() override { shown = true; }
    void showAbout() override {}
    void exitProgram() override { exited = true; }
};
} // namespace

class TestMpris : public QObject {
    Q_OBJECT
private slots:
    void metadataNamesStationChannelAndTitle_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("streamTitle"); // "-": none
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
    }
    void metadataNamesStationChannelAndTitle()
    {
        QFETCH(QString, channel);
        QFETCH(QString, streamTitle);
        QFETCH(QString, title);
        QFETCH(QString, album);
        QFETCH(QString, trackId);
        const QVariantMap map = MetadataFor(channel == "fm" ? Channel::Fm : Channel::Net,
                                            streamTitle == "-" ? std::nullopt : std::optional<QString>(streamTitle));
        QCOMPARE(map.value("xesam:title").toString(), title);
        QCOMPARE(map.value("xesam:album").toString(), album);
        QCOMPARE(map.value("xesam:artist").toStringList(), QStringList{QStringLiteral("Lumo电台")});
        QCOMPARE(map.value("mpris:trackid").value<QDBusObjectPath>().path(), trackId);
    }

    // What the desktop is shown, and what each call does from there. While
    // a play request stands the desktop is shown Playing, also while the
    // player connects or waits to reach the station again: its play/pause
    // key then stops, as its mark says. From Stopped it plays.
    void statusAndCalls_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("shown");  // PlaybackStatus before the call
        QTest::addColumn<QString>("after");  // PlaybackStatus after it
        const QList<std::pair<const char *, const char *>> setups{
            {"nothing asked", "Stopped"}, {"connecting", "Playing"}, {"waiting to reach it again", "Playing"},
            {"playing", "Playing"}};
        for (const auto &[setup, shown] : setups) {
            const bool playing = QLatin1String(shown) == QLatin1String("Playing");
            QTest::addRow("%s, Play", setup) << setup << "Play" << shown << "Playing";
            QTest::addRow("%s, Pause", setup) << setup << "Pause" << shown << "Stopped";
            QTest::addRow("%s, PlayPause", setup) << setup << "PlayPause" << shown
                                                  << (playing ? "Stopped" : "Playing");
            QTest::addRow("%s, Stop", setup) << setup << "Stop" << shown << "Stopped";
        }
    }
    void statusAndCalls()
    {
        QFETCH(QString, setup);
        QFETCH(QString, call);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        QVERIFY2(station().ok(), qPrintable(station().errorString()));
        Rig rig(m_station.get());
        QVERIFY(rig.registered);
        Client client;
        QTcpServer silent; // takes the connection and never says a word
        const QStringList &states = rig.playback.window.label6History;
        if (setup == QLatin1String("connecting")) {
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            rig.playback.load(QStringLiteral("http://127.0.0.1:%1/net.mp3").arg(silent.serverPort()));
            rig.playback.controller.play();
            QTRY_VERIFY_WITH_TIMEOUT(states.contains(QStringLiteral("正在连接")), 15000);
        } else if (setup == QLatin1String("waiting to reach it again")) {
            rig.playback.load(QStringLiteral("http://127.0.0.1:%1/net.mp3").arg(testsupport::freeLoopbackPort()));
            rig.playback.controller.play();
            QTRY_VERIFY_WITH_TIMEOUT(states.contains(QStringLiteral("等待")), 15000);
        } else if (setup == QLatin1String("playing")) {
            rig.playback.controller.play();
            QTRY_COMPARE_WITH_TIMEOUT(rig.playback.window.label6, QStringLiteral("正在播放"), 15000);
        }
        QCOMPARE(client.get(Player, QStringLiteral("PlaybackStatus")).toString(), shown);
        if (setup != QLatin1String("nothing asked")) // what the desktop was told when it changed
            QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalled("PlaybackStatus").toString(), shown, 10000);

        QCOMPARE(client.call(Player, call).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(client.get(Player, QStringLiteral("PlaybackStatus")).toString(), after);
        if (after != shown)
            QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalled("PlaybackStatus").toString(), after, 10000);
        QCOMPARE(rig.playback.controller.nplay, qint16(after == QLatin1String("Playing") ? 1 : 0));
        if (after == QLatin1String("Stopped")) {
            if (setup != QLatin1String("nothing asked"))
                QTRY_COMPARE_WITH_TIMEOUT(rig.playback.window.label6, QStringLiteral("停止"), 10000);
        } else {
            QVERIFY(!rig.player.url().isEmpty()); // the request reached the player
            if (setup == QLatin1String("nothing asked") || setup == QLatin1String("playing"))
                QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::NetMount), 1, 15000);
            rig.playback.controller.stop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::NetMount), 0, 15000);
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
        // The properties interface once; Volume a double.
        QCOMPARE(xml.count(QStringLiteral("<interface name=\"org.freedesktop.DBus.Properties\">")), 1);
        QVERIFY2(xml.contains(QStringLiteral("<property name=\"Volume\" type=\"d\" access=\"readwrite\"/>")),
                 qPrintable(xml));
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
        QTest::newRow("CanGoNext") << Player << "CanGoNext" << QVariant(true);
        QTest::newRow("CanGoPrevious") << Player << "CanGoPrevious" << QVariant(true);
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
        QTest::addColumn<double>("readBack"); // what the bus reads and is told
        QTest::newRow("full") << 1.0 << 312 << 100 << 1.0;
        QTest::newRow("half") << 0.5 << 294 << 50 << 0.5;
        // The knob's nearest place; the desktop reads back what it set.
        QTest::newRow("0.41: the nearest a drag gives") << 0.41 << 291 << 42 << 0.41;
        QTest::newRow("0.8: the nearest a drag gives") << 0.8 << 305 << 81 << 0.8;
        QTest::newRow("silent") << 0.0 << 276 << 0 << 0.0;
        QTest::newRow("above full") << 1.5 << 312 << 100 << 1.0;
        QTest::newRow("below silent") << -0.5 << 276 << 0 << 0.0;
        // Once lost in the arithmetic: 1e15 gave 90, the rest silence.
        QTest::newRow("1e15") << 1e15 << 312 << 100 << 1.0;
        QTest::newRow("1e17") << 1e17 << 312 << 100 << 1.0;
        QTest::newRow("1e308") << 1e308 << 312 << 100 << 1.0;
        QTest::newRow("infinity") << qInf() << 312 << 100 << 1.0;
        QTest::newRow("minus infinity") << -qInf() << 276 << 0 << 0.0;
        QTest::newRow("not a number: unchanged") << qQNaN() << 290 << 50 << 0.5;
    }
    void volumeInStepWithTheKnob()
    {
        QFETCH(double, level);
        QFETCH(int, left);
        QFETCH(int, volume);
        QFETCH(double, readBack);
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
        QCOMPARE(client.get(Player, QStringLiteral("Volume")).toDouble(), readBack);
        if (volume != 50)
            QTRY_COMPARE(client.lastSignalled("Volume").toDouble(), readBack);
        // Once the knob moves on, the volume reads as the knob gives it.
        rig.knob.step(volume == 100 ? -1 : 1);
        QCOMPARE(client.get(Player, QStringLiteral("Volume")).toDouble(), rig.player.volume() / 100.0);
    }

    // A keybinding script's dbus-send: without --print-reply it sends a
    // signal addressed to the player, with --type=method_call a call that
    // asks for no reply; either way it has left the bus before the player
    // gets to the request. Each request does what it says all the same.
    void requestsFromASenderThatLeftAtOnce_data()
    {
        QTest::addColumn<QString>("type"); // dbus-send's --type
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("playingBefore");
        for (const char *type : {"signal", "method_call"}) {
            QTest::addRow("%s Play", type) << type << Player << "Play" << false;
            QTest::addRow("%s Stop", type) << type << Player << "Stop" << true;
            QTest::addRow("%s Pause", type) << type << Player << "Pause" << true;
            QTest::addRow("%s PlayPause from stopped", type) << type << Player << "PlayPause" << false;
            QTest::addRow("%s PlayPause from playing", type) << type << Player << "PlayPause" << true;
            QTest::addRow("%s Next", type) << type << Player << "Next" << true;
            QTest::addRow("%s Previous", type) << type << Player << "Previous" << false;
            QTest::addRow("%s Raise", type) << type << Root << "Raise" << false;
            QTest::addRow("%s Quit", type) << type << Root << "Quit" << false;
        }
    }
    void requestsFromASenderThatLeftAtOnce()
    {
        QFETCH(QString, type);
        QFETCH(QString, interface);
        QFETCH(QString, member);
        QFETCH(bool, playingBefore);
        QVERIFY2(station().ok(), qPrintable(station().errorString()));
        Rig rig(m_station.get());
        QVERIFY(rig.registered);
        Client client; // sees what the desktop is told
        if (playingBefore)
            rig.playback.controller.play();
        const QString before = rig.mpris.playbackStatus();

        QProcess send; // on the test's private bus, as this process is
        send.setProcessChannelMode(QProcess::ForwardedChannels);
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--type=") + type,
                    QStringLiteral("--dest=") + QLatin1String(MprisBusName), QLatin1String(MprisObjectPath),
                    interface + QLatin1Char('.') + member});
        // Blocking: the player handles nothing before the sender has gone.
        QVERIFY(send.waitForFinished(10000));
        QCOMPARE(send.exitCode(), 0);

        if (member == QLatin1String("Raise")) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.shown, 10000);
        } else if (member == QLatin1String("Quit")) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.exited, 10000);
        } else if (member == QLatin1String("Next") || member == QLatin1String("Previous")) {
            // The other channel, from the net radio: FM, playing.
            QTRY_COMPARE_WITH_TIMEOUT(rig.playback.controller.CurrentStreamUrl(),
                                      m_station->url(IcecastStation::FmMount), 10000);
            QCOMPARE(rig.playback.controller.nplay, qint16(1));
            QCOMPARE(rig.mpris.metadata().value("xesam:album").toString(), QStringLiteral("调频广播"));
        } else {
            const bool plays = member == QLatin1String("Play")
                || (member == QLatin1String("PlayPause") && before == QLatin1String("Stopped"));
            QTRY_COMPARE_WITH_TIMEOUT(rig.playback.controller.nplay, qint16(plays ? 1 : 0), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalled("PlaybackStatus").toString(),
                                      QLatin1String(plays ? "Playing" : "Stopped"), 10000);
        }
        rig.playback.controller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::NetMount), 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::FmMount), 0, 15000);
    }

    // Next and Previous are the other channel, switched as the channel menu
    // switches it: the stream of the other mount plays, and the desktop is
    // told which.
    void nextAndPreviousSwitchTheChannel()
    {
        QVERIFY2(station().ok(), qPrintable(station().errorString()));
        Rig rig(m_station.get());
        QVERIFY(rig.registered);
        Client client;
        const auto net = [&] { return m_station->listeners(IcecastStation::NetMount); };
        const auto fm = [&] { return m_station->listeners(IcecastStation::FmMount); };
        const auto album = [&] { return client.metadata().value("xesam:album").toString(); };

        QCOMPARE(client.call(Player, QStringLiteral("Play")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(net(), 1, 15000);
        QCOMPARE(album(), QStringLiteral("网络电台"));

        QCOMPARE(client.call(Player, QStringLiteral("Next")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(fm(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(net(), 0, 15000);
        QCOMPARE(album(), QStringLiteral("调频广播"));
        QCOMPARE(rig.playback.window.channelTip, QStringLiteral("当前频道:调频广播")); // as the menu shows it
        QCOMPARE(client.get(Player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));

        QCOMPARE(client.call(Player, QStringLiteral("Previous")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(net(), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(fm(), 0, 15000);
        QCOMPARE(album(), QStringLiteral("网络电台"));
        QCOMPARE(rig.playback.window.channelTip, QStringLiteral("当前频道:网络电台"));

        // Stopped, Next chooses the other channel and plays it, as the menu does.
        client.call(Player, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(net(), 0, 15000);
        client.call(Player, QStringLiteral("Next"));
        QTRY_COMPARE_WITH_TIMEOUT(fm(), 1, 15000);
        client.call(Player, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(fm(), 0, 15000);
    }

    void knobMovesAreSignalled()
    {
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        rig.knob.step(1); // an arrow key, the wheel
        QTRY_COMPARE(client.lastSignalled("Volume").toDouble(), 0.53); // a step up from 50
    }

    // The desktop's mixer set the stream's volume (the player tells it, as
    // its engine heard it from the sound server): the knob shows it, MPRIS
    // tells it.
    void mixerVolumeMovesTheKnob()
    {
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        // As the player does when its engine reports it: the volume in force, then the signal.
        rig.player.setVolume(70);
        emit rig.player.VolumeChange(70);
        QTRY_COMPARE(client.lastSignalled("Volume").toDouble(), 0.7);
        QCOMPARE(rig.voldot->toolTip(), QStringLiteral("音量:70"));
        QCOMPARE(rig.voldot->x(), KnobLeftForLevel(0.7));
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
        MprisService mpris{{rig.playback.controller, rig.player, rig.knob, rig}};
        QVERIFY(!mpris.registerOn(none));
        rig.knob.step(1); // nothing to tell, nothing breaks
        QCOMPARE(rig.player.volume(), 53);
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

    // The channel is named from the stream the player was given. FM plays;
    // the settings load that follows (at 9 s, each hour, each retry) makes
    // the net radio current for the next request, and the metadata still
    // names FM. The next request then plays the net radio, and says so.
    void channelNamedFromWhatPlays()
    {
        QVERIFY2(station().ok(), qPrintable(station().errorString()));
        QVERIFY(m_station->setTitle(IcecastStation::FmMount, QStringLiteral("调频早间新闻")));
        Rig rig(m_station.get());
        QVERIFY(rig.registered);
        Client client;
        NoWindow host;
        fmenu menus(rig.playback.controller, host);
        const auto trackId = [&] {
            return client.metadata().value("mpris:trackid").value<QDBusObjectPath>().path();
        };

        menus.tpgb_Click();
        QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::FmMount), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(client.lastSignalledTitle(), QStringLiteral("调频早间新闻"), 15000);
        QCOMPARE(client.metadata().value("xesam:album").toString(), QStringLiteral("调频广播"));
        QCOMPARE(trackId(), QStringLiteral("/org/lumo/Player/channel/fm"));

        const qsizetype signalled = client.changes.size();
        rig.playback.load(m_station->url(IcecastStation::NetMount), m_station->url(IcecastStation::FmMount));
        QCOMPARE(rig.playback.controller.CurrentStreamUrl(), m_station->url(IcecastStation::NetMount));
        QCOMPARE(client.metadata().value("xesam:album").toString(), QStringLiteral("调频广播"));
        QCOMPARE(client.metadata().value("xesam:title").toString(), QStringLiteral("调频早间新闻"));
        QCOMPARE(trackId(), QStringLiteral("/org/lumo/Player/channel/fm"));
        // The bus keeps one sender's messages in order: a change signalled at
        // the load would have come before the replies above.
        for (qsizetype i = signalled; i < client.changes.size(); ++i)
            QVERIFY2(!client.changes.at(i).contains(QStringLiteral("Metadata")), "the metadata changed at the load");

        rig.playback.controller.stop();
        rig.playback.controller.play();
        QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::NetMount), 1, 15000);
        QCOMPARE(client.metadata().value("xesam:album").toString(), QStringLiteral("网络电台"));
        QCOMPARE(trackId(), QStringLiteral("/org/lumo/Player/channel/net"));
        rig.playback.controller.stop();
        QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::NetMount), 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(IcecastStation::FmMount), 0, 15000);
    }

    // The interface's Volume is a double: anything else is refused, and the
    // volume and the knob stay where they were.
    void volumeOfAnotherTypeIsRefused_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("the string \"1\"") << QVariant(QStringLiteral("1"));
        QTest::newRow("the string \"0.1\"") << QVariant(QStringLiteral("0.1"));
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("the integer 1") << QVariant(int(1));
        QTest::newRow("the byte 0") << QVariant::fromValue(uchar(0));
        QTest::newRow("a list of doubles") << QVariant::fromValue(QList<double>{1.0});
    }
    void volumeOfAnotherTypeIsRefused()
    {
        QFETCH(QVariant, value);
        Rig rig;
        QVERIFY(rig.registered);
        Client client;
        const QDBusMessage reply = client.call(Properties, QStringLiteral("Set"),
                                               {Player, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(value))});
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(rig.player.volume(), 50);
        QCOMPARE(rig.voldot->pos(), QPoint(290, 55));
        QCOMPARE(client.get(Player, QStringLiteral("Volume")).toDouble(), 0.5);
        QVERIFY(!client.lastSignalled(QStringLiteral("Volume")).isValid());
    }

private:
    // The station the tests that play share: started by the first of them.
    IcecastStation &station()
    {
        if (!m_station)
            m_station = std::make_unique<IcecastStation>();
        return *m_station;
    }
    std::unique_ptr<IcecastStation> m_station;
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
