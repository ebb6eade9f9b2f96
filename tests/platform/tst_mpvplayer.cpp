// The libmpv player against a real icecast2 station on loopback: the states a
// listener sees, the stream's Chinese titles, the sound that reaches the
// output, quiet ends for streams that are not there, a station that restarts
// under a playing listener, and one on the air with nothing but silence.
#include "tests/support/IcecastStation.h"
#include "tests/support/LoopbackHttpServer.h"
#include "platform/mpv/MpvPlayer.h"
#include "platform/mpv/StreamText.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The states as text for a failure message. QTest::toString hands over a
// buffer the caller must free (LeakSanitizer found it left behind).
QString statesText(const QList<int> &states)
{
    const std::unique_ptr<char[]> text(QTest::toString(states));
    return QString::fromLatin1(text.get());
}

const QString kFmTitle = QStringLiteral("调频早新闻：天气与路况");
const QString kGbkTitle = QStringLiteral("网络电台·午夜音乐");

QString mount(const char *name)
{
    return QString::fromLatin1(name);
}

std::unique_ptr<MpvPlayer> silentPlayer()
{
    return std::make_unique<MpvPlayer>(QStringList{QStringLiteral("ao=null")});
}

// The mono 16-bit samples of a WAV file written by mpv's pcm output.
QList<qint16> readWavSamples(const QString &path, int *rate)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    if (data.size() < 44 || !data.startsWith("RIFF"))
        return {};
    *rate = qFromLittleEndian<qint32>(data.constData() + 24);
    const int channels = qFromLittleEndian<qint16>(data.constData() + 22);
    const qsizetype at = data.indexOf("data", 12);
    if (at < 0 || channels < 1)
        return {};
    QList<qint16> samples;
    for (qsizetype i = at + 8; i + 2 * channels <= data.size(); i += 2 * channels)
        samples.append(qFromLittleEndian<qint16>(data.constData() + i));
    return samples;
}

// A WAV stream of digital silence, 8 kHz mono 16-bit, as long as `seconds`;
// the header names no length, as a live stream's would not.
QByteArray silentWavStream(int seconds)
{
    const int rate = 8000;
    QByteArray wav("RIFF\xff\xff\xff\x7f" "WAVEfmt ", 16);
    auto put32 = [&wav](quint32 v) { char b[4]; qToLittleEndian(v, b); wav.append(b, 4); };
    auto put16 = [&wav](quint16 v) { char b[2]; qToLittleEndian(v, b); wav.append(b, 2); };
    put32(16);
    put16(1);        // PCM
    put16(1);        // mono
    put32(rate);
    put32(rate * 2); // bytes per second
    put16(2);        // bytes per frame
    put16(16);       // bits
    wav.append("data\xff\xff\xff\x7f", 8);
    wav.append(QByteArray(rate * 2 * seconds, '\0'));
    return wav;
}

} // namespace

class TstMpvPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void playsAndStopsLiveStream();
    void readsChineseTitles_data();
    void readsChineseTitles();
    void missingStreamEndsQuietly_data();
    void missingStreamEndsQuietly();
    void soundReachesOutput_data();
    void soundReachesOutput();
    void comesBackAfterStationRestart_data();
    void comesBackAfterStationRestart();
    void playsStationOfSilence();
    void decodesStreamText_data();
    void decodesStreamText();

private:
    std::unique_ptr<IcecastStation> m_station;
};

void TstMpvPlayer::initTestCase()
{
    m_station = std::make_unique<IcecastStation>();
    QVERIFY2(m_station->ok(), qPrintable(m_station->errorString()));
    QVERIFY(m_station->setTitle(mount(IcecastStation::FmMount), kFmTitle));
    // Sent in UTF-8, delivered by the GBK mount as GBK bytes.
    QVERIFY(m_station->setTitle(mount(IcecastStation::GbkMount), kGbkTitle));
}

void TstMpvPlayer::playsAndStopsLiveStream()
{
    auto player = silentPlayer();
    QVERIFY(player->isValid());
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);
    QCOMPARE(player->playState(), int(PlayState::Undefined));

    // Setting the address with auto-start off opens nothing.
    player->setAutoStart(false);
    player->setVolume(50);
    QCOMPARE(player->volume(), 50);
    player->setUrl(m_station->url(mount(IcecastStation::FmMount)));
    QCOMPARE(player->playState(), int(PlayState::Ready));
    QTest::qWait(600);
    QCOMPARE(player->playState(), int(PlayState::Ready));
    QCOMPARE(m_station->listeners(mount(IcecastStation::FmMount)), 0);

    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(PlayState::Playing), 10000);
    QList<int> states;
    for (const QList<QVariant> &change : changes)
        states.append(change.at(0).toInt());
    QCOMPARE(states.first(), int(PlayState::Ready));
    QVERIFY2(states.indexOf(int(PlayState::Transitioning)) > 0, qPrintable(statesText(states)));
    QCOMPARE(states.last(), int(PlayState::Playing));
    QCOMPARE(player->bufferingProgress(), 100);
    QCOMPARE(m_station->listeners(mount(IcecastStation::FmMount)), 1);

    const double start = player->currentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > start + 0.5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(player->getItemInfo(QStringLiteral("Title")).value_or(QString()), kFmTitle, 5000);

    player->stop();
    QCOMPARE(player->playState(), int(PlayState::Stopped));
    QCOMPARE(player->currentPosition(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 0, 5000);
    QTest::qWait(300); // late events of the stopped stream change nothing
    QCOMPARE(player->playState(), int(PlayState::Stopped));

    player->close();
    QVERIFY(player->url().isEmpty());
    QCOMPARE(player->playState(), int(PlayState::Stopped));
    QVERIFY(!player->getItemInfo(QStringLiteral("Title")).has_value());
}

void TstMpvPlayer::readsChineseTitles_data()
{
    QTest::addColumn<QString>("mountName");
    QTest::addColumn<QString>("title");
    QTest::newRow("utf-8 mount") << mount(IcecastStation::FmMount) << kFmTitle;
    QTest::newRow("gbk mount") << mount(IcecastStation::GbkMount) << kGbkTitle;
}

void TstMpvPlayer::readsChineseTitles()
{
    QFETCH(QString, mountName);
    QFETCH(QString, title);
    auto player = silentPlayer();
    // Auto-start on: the address alone starts playing.
    player->setAutoStart(true);
    player->setUrl(m_station->url(mountName));
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(PlayState::Playing), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(player->getItemInfo(QStringLiteral("Title")).value_or(QString()), title, 6000);
}

void TstMpvPlayer::missingStreamEndsQuietly_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("404 mount") << m_station->url(QStringLiteral("/nothing.mp3"));
    QTest::newRow("refused port")
        << QStringLiteral("http://127.0.0.1:%1/fm.mp3").arg(testsupport::freeLoopbackPort());
    QTest::newRow("not an address") << QStringLiteral("http://");
}

void TstMpvPlayer::missingStreamEndsQuietly()
{
    QFETCH(QString, address);
    auto player = silentPlayer();
    player->setAutoStart(false);
    player->setUrl(address);
    player->play();
    const auto ended = [&] {
        const int state = player->playState();
        return state == int(PlayState::Ready) || state == int(PlayState::Stopped);
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 10000);
    // It stays there: a stream that never played is not tried again.
    QTest::qWait(1500);
    QVERIFY(ended());
    player->stop();
    QCOMPARE(player->playState(), int(PlayState::Stopped));
}

void TstMpvPlayer::soundReachesOutput_data()
{
    QTest::addColumn<QString>("mountName");
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("minPeak");
    QTest::addColumn<int>("maxPeak");
    // The tone's peak is 1/8 of full scale; mpv's volume scale is cubic.
    QTest::newRow("fm, full volume") << mount(IcecastStation::FmMount) << IcecastStation::FmHz << 100 << 3000 << 5000;
    QTest::newRow("net, full volume") << mount(IcecastStation::NetMount) << IcecastStation::NetHz << 100 << 3000 << 5000;
    QTest::newRow("net, volume 50") << mount(IcecastStation::NetMount) << IcecastStation::NetHz << 50 << 380 << 650;
}

void TstMpvPlayer::soundReachesOutput()
{
    QFETCH(QString, mountName);
    QFETCH(int, hz);
    QFETCH(int, volume);
    QFETCH(int, minPeak);
    QFETCH(int, maxPeak);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    {
        MpvPlayer player({QStringLiteral("ao=pcm"), QStringLiteral("ao-pcm-file=") + wav,
                          QStringLiteral("audio-format=s16"), QStringLiteral("audio-channels=mono")});
        player.setAutoStart(false);
        player.setVolume(volume);
        player.setUrl(m_station->url(mountName));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPosition() > 2.0, 10000);
        player.stop();
    } // the WAV header is complete once the player is gone

    int rate = 0;
    const QList<qint16> samples = readWavSamples(wav, &rate);
    QVERIFY2(rate > 0 && samples.size() > rate, qPrintable(QStringLiteral("%1 samples at %2 Hz").arg(samples.size()).arg(rate)));
    // Skip the decoder's start, then count sign changes over one second.
    const QList<qint16> second = samples.mid(rate / 2, rate);
    int crossings = 0;
    int peak = 0;
    for (qsizetype i = 1; i < second.size(); ++i) {
        if ((second[i - 1] < 0) != (second[i] < 0))
            ++crossings;
        peak = std::max(peak, std::abs(int(second[i])));
    }
    const double measuredHz = crossings / 2.0 * rate / second.size();
    QVERIFY2(std::abs(measuredHz - hz) < hz * 0.03, qPrintable(QStringLiteral("%1 Hz").arg(measuredHz)));
    QVERIFY2(peak >= minPeak && peak <= maxPeak, qPrintable(QStringLiteral("peak %1").arg(peak)));

    // The sound starts with the output: the digital silence the decoder gives
    // for the first frame of a stream joined mid-way (~25-40 ms) is not played first.
    const qsizetype leadingZeros = std::find_if(samples.cbegin(), samples.cend(), [](qint16 s) { return s != 0; })
        - samples.cbegin();
    QVERIFY2(leadingZeros < rate / 1000, qPrintable(QStringLiteral("%1 samples of silence first").arg(leadingZeros)));
}

void TstMpvPlayer::comesBackAfterStationRestart_data()
{
    QTest::addColumn<int>("secondsDown");
    QTest::newRow("server back at once") << 0;
    QTest::newRow("server down 4 s") << 4;
}

void TstMpvPlayer::comesBackAfterStationRestart()
{
    QFETCH(int, secondsDown);
    auto player = silentPlayer();
    player->setAutoStart(false);
    player->setUrl(m_station->url(mount(IcecastStation::NetMount)));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(PlayState::Playing), 10000);
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);

    QVERIFY2(m_station->restartServer(secondsDown), qPrintable(m_station->errorString()));
    // The new server counts the player once it has come back by itself (a
    // short outage may be bridged by the seconds already buffered, without
    // any change of state); then it plays on.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::NetMount)), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(PlayState::Playing), 10000);
    const double back = player->currentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > back + 1.0, 5000);
    QCOMPARE(m_station->listeners(mount(IcecastStation::NetMount)), 1);
    QList<int> states;
    for (const QList<QVariant> &change : changes)
        states.append(change.at(0).toInt());
    for (const int state : states) {
        QVERIFY2(state != int(PlayState::Stopped) && state != int(PlayState::Ready),
                 qPrintable(QStringLiteral("a station restart is not an end: ") + statesText(states)));
    }
    player->stop();
    QCOMPARE(player->playState(), int(PlayState::Stopped));
}

void TstMpvPlayer::playsStationOfSilence()
{
    // Dead air: a station that sends nothing but digital silence, in real time.
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(200, silentWavStream(10));
    reply.mode = LoopbackHttpServer::Reply::Mode::Slow;
    reply.chunk = 1600; // 100 ms of sound
    reply.delayMs = 100;
    reply.withLength = false;
    reply.extraHeaders = "Content-Type: audio/wav\r\n";
    server.setReply("/silence.wav", reply);

    auto player = silentPlayer();
    player->setAutoStart(false);
    player->setUrl(server.url(QStringLiteral("/silence.wav")));
    player->play();
    // Silence is what the station plays: the player plays it, as it would a song.
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(PlayState::Playing), 10000);
    const double start = player->currentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > start + 0.5, 5000);
    player->stop();
    QCOMPARE(player->playState(), int(PlayState::Stopped));

    // The next stream, one with sound, plays as ever.
    player->setUrl(m_station->url(mount(IcecastStation::NetMount)));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), int(PlayState::Playing), 10000);
    player->stop();
}

void TstMpvPlayer::decodesStreamText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("\xe6\x96\xb0\xe9\x97\xbb 1") << QStringLiteral("新闻 1");
    QTest::newRow("gbk") << QByteArray("\xd0\xc2\xce\xc5 1") << QStringLiteral("新闻 1");
    QTest::newRow("ascii") << QByteArray("Lumo FM") << QStringLiteral("Lumo FM");
    QTest::newRow("neither") << QByteArray("a\xff") << QStringLiteral("a\uFFFD");
}

void TstMpvPlayer::decodesStreamText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeStreamText(bytes), text);
}

QTEST_GUILESS_MAIN(TstMpvPlayer)
#include "tst_mpvplayer.moc"
