// Playback against a real radio station on loopback: the request state machine
// with the real player, the status line and the stream's title, the retry of
// the settings before playing, and channel switching moving the listener from
// one mount to the other.
#include <QtTest>
#include <clocale>

#include "IcecastStation.h"
#include "MpvPlayer.h"
#include "PlaybackController.h"
#include "fmenu.h"

namespace {
constexpr int StartTimeout = 10000;   // connecting, buffering and the first title
const QString FmTitle = QStringLiteral("调频音乐：午后时光");
const QString NetTitle = QStringLiteral("网络电台·晨间新闻");

// The main window as far as playback is concerned: its labels, marks and
// request flags, and a channel button that only remembers its tooltip.
struct Window : FmenuHost {
    QString label5 = QStringLiteral("Init..ok"), label6, label8 = QStringLiteral("00:00");
    QStringList label6History;
    QStringList marks;              // "play on", "stop off", ...
    QString channelTip;
    int retries = 0;
    qint16 nplay = 0;
    bool SettingsReady = true;
    std::function<void()> retry;    // what Downloadini + LoadSettings would do
    PlaybackController *controller = nullptr;

    PlaybackView view()
    {
        PlaybackView v;
        v.setPlayMark = [this](bool lit) { marks << (lit ? "play on" : "play off"); };
        v.setStopMark = [this](bool lit) { marks << (lit ? "stop on" : "stop off"); };
        v.setLabel5 = [this](const QString &t) { label5 = t; };
        v.setLabel6 = [this](const QString &t) { label6 = t; label6History << t; };
        v.setLabel8 = [this](const QString &t) { label8 = t; };
        v.retrySettings = [this] { ++retries; if (retry) retry(); };
        return v;
    }

    void img_play_MouseDown(int b, int s, float x, float y) override { controller->img_play_MouseDown(b, s, x, y); }
    void img_stop_MouseDown(int b, int s, float x, float y) override { controller->img_stop_MouseDown(b, s, x, y); }
    void setChannelSkins(const QString &, const QString &) override {}
    void setChannelToolTip(const QString &tip) override { channelTip = tip; }
    void showMainWindow() override {}
    void showAbout() override {}
    void exitProgram() override {}
};
} // namespace

class PlaybackStationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playAndStopRequests();
    void settingsFetchedBeforePlaying();
    void channelSwitchMovesTheListener();

private:
    std::unique_ptr<IcecastStation> station;
    PlayerState ps;
};

void PlaybackStationTest::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    station = std::make_unique<IcecastStation>();
    QVERIFY2(station->ok(), qPrintable(station->errorString()));
    QVERIFY(station->setTitle(IcecastStation::FmMount, FmTitle));
    QVERIFY(station->setTitle(IcecastStation::NetMount, NetTitle));
    ps.FmStreamUrl = station->url(IcecastStation::FmMount);
    ps.NetStreamUrl = station->url(IcecastStation::NetMount);
}

void PlaybackStationTest::playAndStopRequests()
{
    MpvPlayer A1{QStringList{QStringLiteral("ao=null")}};
    Window w;
    PlayerState state = ps;
    state.CurrentStreamUrl = state.FmStreamUrl;
    PlaybackController c(A1, state, w.nplay, w.SettingsReady, w.view());

    // A stop request before any play request is ignored.
    c.img_stop_MouseDown(1, 0, 3, 4);
    QCOMPARE(w.nplay, qint16(0));
    QVERIFY(w.marks.isEmpty());

    c.img_play_MouseDown(1, 0, 3, 4);
    QCOMPARE(w.nplay, qint16(1));
    QCOMPARE(w.marks, (QStringList{"play on", "stop off"}));
    QCOMPARE(w.retries, 0);
    QCOMPARE(A1.url(), state.FmStreamUrl);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);
    // Playing is reported as the sound starts, and once more when the
    // station's first title arrives a moment later: the line then names it.
    QVERIFY(w.label5.startsWith(QStringLiteral("标题：")));
    QCOMPARE(w.label5, state.MediaTitle);
    QTRY_COMPARE_WITH_TIMEOUT(w.label5, QStringLiteral("标题：") + FmTitle, StartTimeout);
    QCOMPARE(state.MediaTitle, QStringLiteral("标题：") + FmTitle);
    // The Chinese title itself does come through the player intact.
    QTRY_COMPARE_WITH_TIMEOUT(A1.getItemInfo(QStringLiteral("Title")).value_or(QString()), FmTitle,
                              StartTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 1, StartTimeout);
    QVERIFY(c.Timer2()->isActive());
    QVERIFY(c.Timer4()->isActive());
    QVERIFY(!c.Timerbuff()->isActive());
    // The elapsed time follows the player's position.
    QTRY_VERIFY_WITH_TIMEOUT(w.label8 >= QStringLiteral("00:01"), 5000);
    // The site address replaces the title within 3.5 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(w.label5, QStringLiteral("HTTP://LUMO.EXAMPLE/"), 5000);

    // A second play request while one is in force changes nothing, even when
    // another stream has been made current meanwhile.
    state.CurrentStreamUrl = state.NetStreamUrl;
    c.img_play_MouseDown(0, 0, 0, 0);
    QCOMPARE(w.marks.size(), 2);
    QCOMPARE(A1.url(), state.FmStreamUrl);
    QCOMPARE(w.label6, QStringLiteral("正在播放"));

    c.img_stop_MouseDown(0, 0, 0, 0);
    QCOMPARE(w.nplay, qint16(0));
    QCOMPARE(w.marks.mid(2), (QStringList{"stop on", "play off"}));
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("停止"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 0, 5000);
    QVERIFY(c.Timer2()->isActive()); // never disabled once started

    c.img_stop_MouseDown(0, 0, 0, 0);
    QCOMPARE(w.marks.size(), 4);
    QCOMPARE(w.nplay, qint16(0));
}

void PlaybackStationTest::settingsFetchedBeforePlaying()
{
    MpvPlayer A1{QStringList{QStringLiteral("ao=null")}};
    Window w;
    PlayerState state = ps;
    state.CurrentStreamUrl = state.FmStreamUrl;
    w.SettingsReady = false;
    // A successful download, then the loader, which always makes the net radio current.
    w.retry = [&] {
        w.SettingsReady = true;
        state.CurrentStreamUrl = state.NetStreamUrl;
    };
    PlaybackController c(A1, state, w.nplay, w.SettingsReady, w.view());

    c.img_play_MouseDown(0, 0, 0, 0);
    QCOMPARE(w.retries, 1);
    QCOMPARE(A1.url(), state.NetStreamUrl);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::NetMount), 1, StartTimeout);

    // Settings now in hand: the next play request goes straight to the player.
    c.img_stop_MouseDown(0, 0, 0, 0);
    c.img_play_MouseDown(0, 0, 0, 0);
    QCOMPARE(w.retries, 1);
    c.img_stop_MouseDown(0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::NetMount), 0, 5000);
}

void PlaybackStationTest::channelSwitchMovesTheListener()
{
    MpvPlayer A1{QStringList{QStringLiteral("ao=null")}};
    Window w;
    PlayerState state = ps;
    state.CurrentStreamUrl = state.NetStreamUrl;
    PlaybackController c(A1, state, w.nplay, w.SettingsReady, w.view());
    w.controller = &c;
    fmenu menus(state, w);

    // FM chosen while nothing plays: it starts.
    menus.tpgb_Click();
    QCOMPARE(w.channelTip, QStringLiteral("当前频道:调频广播"));
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 1, StartTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);

    // Net radio chosen while FM plays: the listener moves.
    menus.wldt_Click();
    QCOMPARE(w.channelTip, QStringLiteral("当前频道:网络电台"));
    QCOMPARE(w.nplay, qint16(1));
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::NetMount), 1, StartTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 0, StartTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(A1.getItemInfo(QStringLiteral("Title")).value_or(QString()), NetTitle,
                              StartTimeout);

    // The current channel chosen again: stopped and started again.
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);
    w.label6History.clear();
    menus.wldt_Click();
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);
    QVERIFY2(w.label6History.contains(QStringLiteral("停止")), qPrintable(w.label6History.join(',')));
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::NetMount), 1, StartTimeout);

    c.img_stop_MouseDown(0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::NetMount), 0, 5000);
}

QTEST_MAIN(PlaybackStationTest)
#include "tst_playbackstation.moc"
