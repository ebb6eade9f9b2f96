// Playback against a real radio station on loopback: the request state machine
// with the real player, the status line and the stream's title, the retry of
// the settings before playing, channel switching moving the listener from one
// mount to the other, and streams that fail in the ways real ones do, stream
// addresses that are playlists among them. (A station restart under a playing
// listener and GBK titles: tst_streamplayer.)
#include <QtTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <clocale>

#include "tests/support/IcecastStation.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "platform/media/StreamPlayer.h"
#include "playback/fmenu.h"
#include "tests/playback/PlaybackRig.h"

namespace {
// Connecting, buffering and the first title; on a loaded machine an attempt
// may fail (seen: the engine's first pipeline stopping "not-linked" twice),
// and the player's back-off tries again after up to 4, then 8 s.
constexpr int StartTimeout = 20000;
const QString FmTitle = QStringLiteral("调频音乐：午后时光");
const QString NetTitle = QStringLiteral("网络电台·晨间新闻");

// The main window behind the channel menu, for what is not playback.
struct NoWindow : FmenuHost {
    void showMainWindow() override {}
    void showAbout() override {}
    void exitProgram() override {}
};
} // namespace

class TstPlaybackStation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playAndStopRequests();
    void settingsFetchedBeforePlaying();
    void channelSwitchMovesTheListener();
    void streamFaults_data();
    void streamFaults();

private:
    bool sendRawTitle(const char *mount, const QByteArray &title);
    void servePlaylist(const QByteArray &path, const QByteArray &type, const QByteArray &entries);
    std::unique_ptr<IcecastStation> station;
    LoopbackHttpServer playlists; // the station's playlist addresses
    StationSettings ps;
};

void TstPlaybackStation::initTestCase()
{
    std::setlocale(LC_NUMERIC, "C");
    station = std::make_unique<IcecastStation>();
    QVERIFY2(station->ok(), qPrintable(station->errorString()));
    QVERIFY(station->setTitle(IcecastStation::FmMount, FmTitle));
    QVERIFY(station->setTitle(IcecastStation::NetMount, NetTitle));
    ps.FmStreamUrl = station->url(IcecastStation::FmMount);
    ps.NetStreamUrl = station->url(IcecastStation::NetMount);

    QVERIFY2(playlists.start(), qPrintable(playlists.errorString()));
    const QByteArray fm = ps.FmStreamUrl.toUtf8();
    const QByteArray refused = "http://127.0.0.1:" + QByteArray::number(testsupport::freeLoopbackPort()) + "/fm.mp3";
    const QByteArray m3u = "audio/x-mpegurl";
    const QByteArray pls = "audio/x-scpls";
    servePlaylist("/fm.m3u", m3u, "#EXTM3U\n#EXTINF:-1,Lumo FM\n" + fm + "\n");
    servePlaylist("/listen.m3u", "text/plain", fm + "\r\n");
    servePlaylist("/fm.pls", pls, "[playlist]\nNumberOfEntries=1\nFile1=" + fm + "\nTitle1=Lumo FM\nLength1=-1\nVersion=2\n");
    servePlaylist("/self.m3u", m3u, playlists.url(QStringLiteral("/self.m3u")).toUtf8() + "\n");
    servePlaylist("/dead.m3u", m3u, "#EXTM3U\n" + refused + "\n" + refused + "?again\n");
    servePlaylist("/both.m3u", m3u, playlists.url(QStringLiteral("/dead.m3u")).toUtf8() + "\n"
                                        + playlists.url(QStringLiteral("/fm.pls")).toUtf8() + "\n");
    servePlaylist("/empty.m3u", m3u, "#EXTM3U\n");
}

void TstPlaybackStation::servePlaylist(const QByteArray &path, const QByteArray &type, const QByteArray &entries)
{
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(200, entries);
    reply.extraHeaders = "Content-Type: " + type + "\r\n";
    playlists.setReply(path, reply);
}

void TstPlaybackStation::playAndStopRequests()
{
    StreamPlayer A1{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    PlaybackRig rig(A1);
    PlaybackWindow &w = rig.window;
    StationSettings &state = rig.station;
    PlaybackController &c = rig.controller;
    state = ps;
    c.makeCurrent(Channel::Fm);

    // A stop request before any play request is ignored.
    c.img_stop_MouseDown(1, 0, 3, 4);
    QCOMPARE(c.nplay, qint16(0));
    QVERIFY(w.marks.isEmpty());

    c.img_play_MouseDown(1, 0, 3, 4);
    QCOMPARE(c.nplay, qint16(1));
    QCOMPARE(w.marks, (QStringList{"play on", "stop off"}));
    QCOMPARE(w.retries, 0);
    QCOMPARE(A1.url(), state.FmStreamUrl);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);
    // Playing is reported as the sound starts, and the station's first title
    // arrives a moment later: the line then names it
    // (for 3.5 s, on a loaded machine perhaps less: the title is what counts).
    QVERIFY(w.label5.startsWith(QStringLiteral("标题：")));
    QCOMPARE(w.label5, c.MediaTitle());
    QTRY_COMPARE_WITH_TIMEOUT(c.MediaTitle(), QStringLiteral("标题：") + FmTitle, StartTimeout);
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
    c.makeCurrent(Channel::Net);
    c.img_play_MouseDown(0, 0, 0, 0);
    QCOMPARE(w.marks.size(), 2);
    QCOMPARE(A1.url(), state.FmStreamUrl);
    QCOMPARE(w.label6, QStringLiteral("正在播放"));

    c.img_stop_MouseDown(0, 0, 0, 0);
    QCOMPARE(c.nplay, qint16(0));
    QCOMPARE(w.marks.mid(2), (QStringList{"stop on", "play off"}));
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("停止"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 0, 5000);
    QVERIFY(c.Timer2()->isActive()); // never disabled once started

    c.img_stop_MouseDown(0, 0, 0, 0);
    QCOMPARE(w.marks.size(), 4);
    QCOMPARE(c.nplay, qint16(0));
}

void TstPlaybackStation::settingsFetchedBeforePlaying()
{
    StreamPlayer A1{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    PlaybackRig rig(A1);
    PlaybackWindow &w = rig.window;
    StationSettings &state = rig.station;
    PlaybackController &c = rig.controller;
    state = ps;
    c.makeCurrent(Channel::Fm);
    w.SettingsReady = false;
    // A successful download, then the loader, which always makes the net radio current.
    w.retry = [&] {
        w.SettingsReady = true;
        c.makeCurrent(Channel::Net);
    };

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

void TstPlaybackStation::channelSwitchMovesTheListener()
{
    StreamPlayer A1{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    PlaybackRig rig(A1);
    PlaybackWindow &w = rig.window;
    StationSettings &state = rig.station;
    PlaybackController &c = rig.controller;
    state = ps;
    c.makeCurrent(Channel::Net);
    NoWindow host;
    fmenu menus(c, host);

    // FM chosen while nothing plays: it starts.
    menus.tpgb_Click();
    QCOMPARE(w.channelTip, QStringLiteral("当前频道:调频广播"));
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 1, StartTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);

    // Net radio chosen while FM plays: the listener moves.
    menus.wldt_Click();
    QCOMPARE(w.channelTip, QStringLiteral("当前频道:网络电台"));
    QCOMPARE(c.nplay, qint16(1));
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

// Sends TITLE to the station byte for byte: the server's UTF-8 mounts hand
// it to listeners as it came, valid or not.
bool TstPlaybackStation::sendRawTitle(const char *mount, const QByteArray &title)
{
    QFile env(station->workDir() + QStringLiteral("/run.env"));
    if (!env.open(QIODevice::ReadOnly))
        return false;
    QByteArray password;
    for (const QByteArray &line : env.readAll().split('\n')) {
        if (line.startsWith("ADMIN_PASS="))
            password = line.mid(11);
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, station->port());
    if (!socket.waitForConnected(5000))
        return false;
    socket.write("GET /admin/metadata?mount=" + QByteArray(mount).toPercentEncoding() + "&mode=updinfo&charset=UTF-8&song="
                 + title.toPercentEncoding() + " HTTP/1.0\r\nAuthorization: Basic "
                 + ("admin:" + password).toBase64() + "\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer.startsWith("HTTP/1.0 200") || answer.startsWith("HTTP/1.1 200");
}

void TstPlaybackStation::streamFaults_data()
{
    // What the station does wrong, the status it settles on (or, for a stream
    // that cannot be opened, reaches as it waits to try again), and the title
    // line that follows (empty: the stream never plays).
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("titleStart");
    QTest::addColumn<QString>("titleEnd");
    QTest::newRow("address answers 404") << "404" << "等待" << "" << "";
    QTest::newRow("address serves an HTML page") << "html" << "等待" << "" << "";
    QTest::newRow("server never answers") << "silent" << "正在连接" << "" << "";
    // Stream addresses that are playlists: the first playable entry is the stream.
    QTest::newRow("m3u playlist") << "/fm.m3u" << "正在播放" << FmTitle << FmTitle;
    QTest::newRow("m3u playlist as text/plain") << "/listen.m3u" << "正在播放" << FmTitle << FmTitle;
    QTest::newRow("pls playlist") << "/fm.pls" << "正在播放" << FmTitle << FmTitle;
    QTest::newRow("playlist of two playlists") << "/both.m3u" << "正在播放" << FmTitle << FmTitle;
    QTest::newRow("playlist naming itself") << "/self.m3u" << "等待" << "" << "";
    QTest::newRow("empty playlist") << "/empty.m3u" << "等待" << "" << "";
    QTest::newRow("playlist of refused entries") << "/dead.m3u" << "等待" << "" << "";
    QTest::newRow("title in neither UTF-8 nor GBK") << "invalid title" << "正在播放" << "Lumo \uFFFD FM" << "FM";
    QTest::newRow("longest title the server takes") << "long title" << "正在播放" << QString(3000, 'a') << "a";
}

// Whatever a stream does wrong, the status line shows a state the player
// reported, nothing hangs, and stop and a new play still work. A stream that
// cannot be opened is tried again while the request stands, and a stop ends
// every connection the player opened.
void TstPlaybackStation::streamFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QString, titleStart);
    QFETCH(QString, titleEnd);
    QTcpServer silent; // takes connections and never says a word
    QString address = ps.FmStreamUrl;
    if (fault == "404") {
        address = station->url(QStringLiteral("/nothing.mp3"));
    } else if (fault == "html") {
        QVERIFY(station->writeWebFile(QStringLiteral("portal.html"),
                                      "<!DOCTYPE html><html><body><h1>请先登录</h1></body></html>\n"));
        address = station->url(QStringLiteral("/portal.html"));
    } else if (fault == "silent") {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        address = QStringLiteral("http://127.0.0.1:%1/fm.mp3").arg(silent.serverPort());
    } else if (fault == "invalid title") {
        // 0xff begins no UTF-8 and no GBK character.
        QVERIFY(sendRawTitle(IcecastStation::FmMount, "Lumo \xff FM"));
    } else if (fault == "long title") {
        // The server refuses longer updates; one metadata block holds 4080 bytes at most.
        QVERIFY(sendRawTitle(IcecastStation::FmMount, QByteArray(3000, 'a')));
    } else if (fault.startsWith(QLatin1Char('/'))) {
        address = playlists.url(fault);
    }

    StreamPlayer A1{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    PlaybackRig rig(A1);
    PlaybackWindow &w = rig.window;
    StationSettings &state = rig.station;
    PlaybackController &c = rig.controller;
    state = ps;
    state.FmStreamUrl = address;
    c.makeCurrent(Channel::Fm);
    const int selfRequests = playlists.requestCount("/self.m3u");

    c.img_play_MouseDown(0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, status, StartTimeout);
    if (!titleStart.isEmpty()) {
        // The station's burst on connect still carries the title before; the
        // new one follows in the stream.
        const auto title = [&] { return A1.getItemInfo(QStringLiteral("Title")).value_or(QString()); };
        QTRY_VERIFY2_WITH_TIMEOUT(title().startsWith(titleStart), qPrintable(title().left(80)), StartTimeout);
        QVERIFY(title().endsWith(titleEnd));
        QVERIFY(title().size() <= 4080); // the most one metadata block can carry
        QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 1, 5000); // the status page counts a little later
        if (fault.startsWith(QLatin1Char('/'))) // a playlist's stream is named as the stream itself
            QTRY_COMPARE_WITH_TIMEOUT(c.MediaTitle(), QStringLiteral("标题：") + titleStart, StartTimeout);
    }
    QTest::qWait(1500);
    if (status == QStringLiteral("等待")) {
        // Connecting and waiting in turn, never idle while the request stands;
        // a playlist naming itself is fetched once an attempt.
        const qsizetype first = w.label6History.indexOf(QStringLiteral("正在连接"));
        QVERIFY2(first >= 0, qPrintable(w.label6History.join(',')));
        for (const QString &shown : w.label6History.mid(first))
            QVERIFY2(shown == QStringLiteral("正在连接") || shown == QStringLiteral("等待"), qPrintable(w.label6History.join(',')));
        const int fetched = playlists.requestCount("/self.m3u") - selfRequests;
        QVERIFY2(fetched <= w.label6History.count(QStringLiteral("正在连接")), qPrintable(QString::number(fetched)));
    } else {
        // It stays there: no end of a stream that plays, no attempt given up
        // on one that is still connecting.
        QCOMPARE(w.label6, status);
        QVERIFY2(!w.label6History.contains(QStringLiteral("等待")), qPrintable(w.label6History.join(',')));
    }

    c.img_stop_MouseDown(0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("停止"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::FmMount), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(playlists.openConnections(), 0, 5000);
    const int requests = playlists.requests().size();
    QTest::qWait(1500); // the stop ended the attempts too
    QCOMPARE(playlists.requests().size(), requests);
    QCOMPARE(w.label6, QStringLiteral("停止"));
    QCOMPARE(station->listeners(IcecastStation::FmMount), 0);

    // The next request plays a good stream; its status line names the title.
    c.makeCurrent(Channel::Net);
    c.img_play_MouseDown(0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(w.label6, QStringLiteral("正在播放"), StartTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::NetMount), 1, StartTimeout);
    c.img_stop_MouseDown(0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(station->listeners(IcecastStation::NetMount), 0, 5000);
    QVERIFY(station->setTitle(IcecastStation::FmMount, FmTitle));
}

QTEST_MAIN(TstPlaybackStation)
#include "tst_playbackstation.moc"
