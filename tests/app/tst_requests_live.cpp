// Requests made while a settings fetch runs, with the real parts: the main
// window, the real player (no sound output) against a real station on
// loopback, and the real download from a loopback server that holds its
// answer until the test lets it go. Each request has the outcome it would
// have had right after the fetch: a play stopped meanwhile never reaches the
// station, a play on a first start plays the stream the fetch brings, and a
// channel chosen during an hourly fetch stays chosen. A channel chosen with no
// address at all plays when a later fetch brings one, and the desktop's media
// controls name it. The media controls, on the bus while the first fetch
// runs as in the program, hear of the start volume when it is set.
#include "app/Form1.h"
#include "controls/buttonex/ButtonEx.h"
#include "mpris/MprisService.h"
#include "playback/fmenu.h"
#include "tests/support/Form1Rig.h"
#include "tests/support/IcecastStation.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SettingsText.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDBusObjectPath>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <clocale>

using Reply = LoopbackHttpServer::Reply;

namespace {
LoopbackHttpServer *g_settings = nullptr;

QString localCopy()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/settingLumo.kk";
}

// The station's settings naming its two mounts.
QByteArray settingsFor(const IcecastStation &station)
{
    return testsupport::SettingsText()
        .with("mmstp", station.url(IcecastStation::FmMount))
        .with("mmswl", station.url(IcecastStation::NetMount))
        .with("url", "http://127.0.0.1:9/guide.html")
        .bytes();
}

Reply held(const QByteArray &body)
{
    Reply r = Reply::of(200, body);
    r.mode = Reply::Mode::Held;
    return r;
}

// A desktop's side of the bus: the player's Volume as it reads it and as the
// player signals it.
class VolumeWatch : public QObject {
    Q_OBJECT
public:
    explicit VolumeWatch(QDBusConnection bus) : m_bus(bus)
    {
        m_bus.connect(QString::fromLatin1(MprisBusName), QString::fromLatin1(MprisObjectPath),
                      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), this,
                      SLOT(changed(QString, QVariantMap, QStringList)));
    }
    QList<double> signalled;
    // Read without blocking the player's loop, which answers in this thread.
    QVariant read()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(MprisBusName),
                                                          QString::fromLatin1(MprisObjectPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("Volume");
        QDBusPendingCall pending = m_bus.asyncCall(get, 10000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 12000) || pending.reply().arguments().isEmpty())
            return {};
        return pending.reply().arguments().first().value<QDBusVariant>().variant();
    }

private slots:
    void changed(const QString &, const QVariantMap &properties, const QStringList &)
    {
        if (properties.contains(QStringLiteral("Volume")))
            signalled << properties.value(QStringLiteral("Volume")).toDouble();
    }

private:
    QDBusConnection m_bus;
};

struct Rig : Form1Rig<> {
    ~Rig() { form.Form_Unload(); }
    // Until the settings operation under way has ended.
    bool settled() { return QTest::qWaitFor([this] { return !settings.busy(); }, 30000); }
    // The clock's next tick, 9 s later.
    void tick()
    {
        clock.advance(9);
        form.Timerini_Timer();
    }
};
} // namespace

QString BuildSettingsHost()
{
    return QStringLiteral("127.0.0.1:%1").arg(g_settings->port());
}

class TstRequestsLive : public QObject {
    Q_OBJECT
    std::unique_ptr<IcecastStation> station_;
    int listeners(const char *mount) const { return station_->listeners(QLatin1String(mount)); }

private slots:
    void initTestCase()
    {
        station_ = std::make_unique<IcecastStation>();
        QVERIFY2(station_->ok(), qPrintable(station_->errorString()));
    }
    void init()
    {
        QFile::remove(localCopy());
        g_settings->setReply("/settingLumo.txt", Reply::of(500, "down"));
    }

    // A first start with the server down: no copy, no address. The play
    // retries the fetch; a stop while the fetch is held means no stream at
    // all; the next play plays what the fetch brought.
    void stopDuringThePlaysRetry()
    {
        Rig rig;
        QVERIFY(rig.load());
        QVERIFY(!rig.settings.SettingsReady());
        g_settings->setReply("/settingLumo.txt", held(settingsFor(*station_)));

        rig.form.img_play_MouseDown(1, 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(g_settings->heldCount(), 1, 15000);
        rig.form.Menus()->stopb_Click();
        QCOMPARE(rig.playback.nplay, qint16(0));
        g_settings->release();
        QVERIFY(rig.settled());
        QVERIFY(rig.settings.SettingsReady());
        QCOMPARE(rig.player.url(), QString()); // the player was never given a stream

        rig.form.img_play_MouseDown(1, 0, 0, 0);
        QCOMPARE(rig.player.url(), station_->url(IcecastStation::NetMount));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 1, 15000);
        rig.form.img_stop_MouseDown(1, 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 0, 15000);
    }

    // The same with the keyboard: Space twice while the fetch is held.
    void keysDuringTheRetry()
    {
        Rig rig;
        QVERIFY(rig.load());
        rig.form.bringForward();
        g_settings->setReply("/settingLumo.txt", held(settingsFor(*station_)));
        QTest::keyClick(&rig.form, Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(g_settings->heldCount(), 1, 15000);
        QTest::keyClick(&rig.form, Qt::Key_Space);
        g_settings->release();
        QVERIFY(rig.settled());
        QCOMPARE(rig.playback.nplay, qint16(0));
        QCOMPARE(rig.player.url(), QString());
    }

    // A first start with the server down; the clock's first tick retries and
    // is held; a play meanwhile plays the stream that fetch brings.
    void playDuringTheTicksRetry()
    {
        Rig rig;
        QVERIFY(rig.load());
        QCOMPARE(rig.settings.Station().NetStreamUrl, QString());
        g_settings->setReply("/settingLumo.txt", held(settingsFor(*station_)));
        rig.tick();
        QTRY_COMPARE_WITH_TIMEOUT(g_settings->heldCount(), 1, 15000);
        rig.form.Menus()->playb_Click();
        QCOMPARE(rig.playback.nplay, qint16(1));
        QCOMPARE(rig.player.url(), QString());
        // The tick's hour fetch follows its retry: let both answer.
        g_settings->setReply("/settingLumo.txt", Reply::of(200, settingsFor(*station_)));
        g_settings->release();
        QVERIFY(rig.settled());
        QCOMPARE(rig.player.url(), station_->url(IcecastStation::NetMount));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 1, 15000);
        rig.form.Menus()->stopb_Click();
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 0, 15000);
    }

    // The net radio plays; the hourly fetch is held; FM chosen meanwhile is
    // what plays once the fetch and its load (which makes the net radio
    // current) have run.
    void channelChosenDuringTheHourlyFetch()
    {
        g_settings->setReply("/settingLumo.txt", Reply::of(200, settingsFor(*station_)));
        Rig rig;
        QVERIFY(rig.load());
        QVERIFY(rig.settings.SettingsReady());
        rig.form.Menus()->playb_Click();
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 1, 15000);

        g_settings->setReply("/settingLumo.txt", held(settingsFor(*station_)));
        rig.tick(); // the first tick fetches for the hour
        QTRY_COMPARE_WITH_TIMEOUT(g_settings->heldCount(), 1, 15000);
        rig.form.Menus()->tpgb_Click();
        QCOMPARE(rig.form.ButtonEx1->toolTip(), QStringLiteral("当前频道:调频广播")); // shown at once
        g_settings->release();
        QVERIFY(rig.settled());
        QCOMPARE(rig.playback.CurrentStreamUrl(), station_->url(IcecastStation::FmMount));
        QCOMPARE(rig.player.url(), station_->url(IcecastStation::FmMount));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::FmMount), 1, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 0, 15000);
        rig.form.Menus()->stopb_Click();
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::FmMount), 0, 15000);
    }

    // A first start with the server away: the play's own retry fails and
    // there is no stream to play. The request stands; when the clock's retry
    // brings the settings, the stream they name plays.
    void playWithoutAStreamWaitsForTheSettings()
    {
        Rig rig;
        QVERIFY(rig.load());
        rig.form.Menus()->playb_Click();
        QVERIFY(rig.settled());
        QCOMPARE(rig.playback.nplay, qint16(1));
        QCOMPARE(rig.player.url(), QString());

        g_settings->setReply("/settingLumo.txt", Reply::of(200, settingsFor(*station_)));
        rig.tick();
        QVERIFY(rig.settled());
        QCOMPARE(rig.player.url(), station_->url(IcecastStation::NetMount));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 1, 15000);
        rig.form.Menus()->stopb_Click();
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 0, 15000);
    }

    // A first start with the server down and no copy: 调频广播 is chosen and
    // finds no address. The server comes back; the clock's retry loads the
    // settings, and the hour's fetch right after loads them again, each load
    // making the net radio current: the FM stream plays, under the FM skin,
    // never the net radio, and the media controls name FM. So does a later
    // hourly load; the next play request after a stop plays the net radio.
    void chosenChannelPlaysWhenTheServerComesBack()
    {
        Rig rig;
        QVERIFY(rig.load());
        MprisService mpris({rig.playback, rig.program.knob, rig.form});
        const auto album = [&] { return mpris.metadata().value(QStringLiteral("xesam:album")).toString(); };
        const auto trackId = [&] {
            return mpris.metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
        };
        rig.form.Menus()->tpgb_Click();
        QVERIFY(rig.settled()); // the request's own retry, which fails
        QCOMPARE(rig.playback.nplay, qint16(1));
        QCOMPARE(rig.player.url(), QString());
        QCOMPARE(rig.form.ButtonEx1->toolTip(), QStringLiteral("当前频道:调频广播"));

        const int fetched = g_settings->requestCount("/settingLumo.txt");
        g_settings->setReply("/settingLumo.txt", Reply::of(200, settingsFor(*station_)));
        rig.tick();
        QVERIFY(rig.settled());
        QCOMPARE(g_settings->requestCount("/settingLumo.txt"), fetched + 2); // the minute's retry, the hour's fetch
        QCOMPARE(rig.player.url(), station_->url(IcecastStation::FmMount));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::FmMount), 1, 15000);
        QCOMPARE(listeners(IcecastStation::NetMount), 0);
        QCOMPARE(rig.form.ButtonEx1->toolTip(), QStringLiteral("当前频道:调频广播"));
        QCOMPARE(album(), QStringLiteral("调频广播"));
        QCOMPARE(trackId(), QStringLiteral("/org/lumo/Player/channel/fm"));

        rig.clock.advance(3600); // the next hour's fetch and load
        rig.tick();
        QVERIFY(rig.settled());
        QCOMPARE(rig.player.url(), station_->url(IcecastStation::FmMount));
        QCOMPARE(album(), QStringLiteral("调频广播"));
        QCOMPARE(trackId(), QStringLiteral("/org/lumo/Player/channel/fm"));
        QCOMPARE(listeners(IcecastStation::NetMount), 0);

        rig.form.Menus()->stopb_Click();
        rig.form.Menus()->playb_Click();
        QCOMPARE(rig.player.url(), station_->url(IcecastStation::NetMount));
        QCOMPARE(album(), QStringLiteral("网络电台"));
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 1, 15000);
        rig.form.Menus()->stopb_Click();
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::NetMount), 0, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(listeners(IcecastStation::FmMount), 0, 15000);
    }

    // The media controls are on the bus before the first fetch ends, as
    // main() puts them there. A desktop that read the volume meanwhile hears
    // of the start volume when the fetch has ended: what it shows is what
    // the player plays at.
    void mediaControlsHearTheStartVolume()
    {
        PrivateSessionBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
        {
            QDBusConnection playerSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("player"));
            QDBusConnection desktopSide = QDBusConnection::connectToBus(bus.address(), QStringLiteral("desktop"));
            VolumeWatch desktop(desktopSide);
            g_settings->setReply("/settingLumo.txt", held(settingsFor(*station_)));
            Rig rig;
            MprisService mpris({rig.playback, rig.program.knob, rig.form});
            QVERIFY(mpris.registerOn(playerSide));
            rig.form.Form_Load();
            QTRY_COMPARE_WITH_TIMEOUT(g_settings->heldCount(), 1, 15000);
            const QVariant during = desktop.read();
            QVERIFY(during.isValid());
            g_settings->release();
            QTRY_VERIFY_WITH_TIMEOUT(rig.form.IsLoaded(), 30000);
            QCOMPARE(rig.player.volume(), 50);
            if (during.toDouble() != 0.5)
                QTRY_VERIFY_WITH_TIMEOUT(!desktop.signalled.isEmpty() && desktop.signalled.last() == 0.5, 10000);
            QCOMPARE(desktop.read().toDouble(), 0.5);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("player"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    // 退出 while a play waits for the fetch: the fetch ends, nothing plays.
    // (Last: the application's loop has been told to end.)
    void exitDuringTheWait()
    {
        Rig rig;
        QVERIFY(rig.load());
        g_settings->setReply("/settingLumo.txt", held(settingsFor(*station_)));
        rig.form.img_play_MouseDown(1, 0, 0, 0);
        QTRY_COMPARE_WITH_TIMEOUT(g_settings->heldCount(), 1, 15000);
        rig.form.Menus()->unloadb_Click();
        QVERIFY(rig.form.IsUnloaded());
        // The transfer was ended with the program: the server sees its client go.
        g_settings->release();
        QTRY_COMPARE_WITH_TIMEOUT(g_settings->heldCount(), 0, 15000);
        QCoreApplication::processEvents();
        QCOMPARE(rig.player.url(), QString());
        QCOMPARE(listeners(IcecastStation::NetMount), 0);
    }
};

int main(int argc, char *argv[])
{
    LoopbackHttpServer settings;
    if (!settings.start()) {
        qCritical("no settings server: %s", qPrintable(settings.errorString()));
        return 1;
    }
    g_settings = &settings;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    std::setlocale(LC_NUMERIC, "C");
    TstRequestsLive test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_requests_live.moc"
