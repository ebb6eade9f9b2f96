// The stream player against a real icecast2 station on loopback: the states a
// listener sees, the stream's Chinese titles, the sound that reaches the
// output, streams that are not there (tried again, ever more slowly, while the
// request stands), playlist addresses, a station that restarts under a playing
// listener or comes back while a play request stands, one on the air with
// nothing but silence, and a machine with no sound output at all.
#include "tests/support/IcecastStation.h"
#include "tests/support/LoopbackHttpServer.h"
#include "platform/media/ReconnectBackoff.h"
#include "platform/media/StreamPlayer.h"
#include "platform/media/StreamText.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csignal>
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

QStringList output(const QString &where)
{
    return {QStringLiteral("--output"), where};
}

// A player whose back-off always draws its shortest wait (a quarter of each
// step), so that the tests of retries take the least time it allows and may
// say exactly how long each wait is.
std::unique_ptr<StreamPlayer> silentPlayer()
{
    auto player = std::make_unique<StreamPlayer>(output(QStringLiteral("null")));
    player->setRandomSource([] { return 0.0; });
    return player;
}

// The waits a player made between attempts: from each Waiting to the
// Transitioning that followed it, in ms.
class WaitClock : public QObject {
public:
    explicit WaitClock(MediaPlayer &player)
    {
        m_clock.start();
        connect(&player, &MediaPlayer::PlayStateChange, this, [this](PlayState state) {
            if (state == PlayState::Waiting)
                m_since = m_clock.elapsed();
            else if (state == PlayState::Transitioning && m_since >= 0) {
                m_waits.append(m_clock.elapsed() - m_since);
                m_since = -1;
            }
        });
    }
    const QList<qint64> &waits() const { return m_waits; }

private:
    QElapsedTimer m_clock;
    qint64 m_since = -1;
    QList<qint64> m_waits;
};

QList<int> statesOf(const QSignalSpy &changes)
{
    QList<int> states;
    for (const QList<QVariant> &change : changes)
        states.append(change.at(0).toInt());
    return states;
}

// A playlist reply as stations serve them.
LoopbackHttpServer::Reply playlistReply(const QByteArray &contentType, const QByteArray &body)
{
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(200, body);
    reply.extraHeaders = "Content-Type: " + contentType + "\r\n";
    return reply;
}

// What the playlist server answers at one path, where STATION in the body
// stands for the station's address, SERVER for the playlist server's and
// REFUSED for a port nothing listens on.
struct Served {
    QByteArray type;
    QByteArray body;
    int status = 200;
    QByteArray location = {}; // a redirect's target
};
using Playlists = QMap<QByteArray, Served>;

void servePlaylists(LoopbackHttpServer &server, const Playlists &playlists, const QString &station)
{
    const QByteArray refused = "http://127.0.0.1:" + QByteArray::number(testsupport::freeLoopbackPort());
    for (auto it = playlists.cbegin(); it != playlists.cend(); ++it) {
        QByteArray body = it.value().body;
        body.replace("STATION", station.toUtf8())
            .replace("SERVER", server.url(QString()).toUtf8())
            .replace("REFUSED", refused);
        LoopbackHttpServer::Reply reply = playlistReply(it.value().type, body);
        reply.status = it.value().status;
        if (!it.value().location.isEmpty())
            reply.extraHeaders += "Location: " + it.value().location + "\r\n";
        server.setReply(it.key(), reply);
    }
}

// The environment of a machine with no sound output: no sound server to
// reach, and sound libraries that find no device. Undone with the guard.
auto withoutSoundOutput(const QString &emptyFolder)
{
    const QList<QByteArray> names{"PULSE_SERVER", "PIPEWIRE_REMOTE", "XDG_RUNTIME_DIR", "ALSA_CONFIG_PATH",
                                  "JACK_NO_START_SERVER", "LUMO_AUDIO_OUTPUT"};
    QList<std::optional<QByteArray>> saved;
    for (const QByteArray &name : names)
        saved.append(qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData())) : std::nullopt);
    const QByteArray folder = emptyFolder.toUtf8();
    QFile alsa(emptyFolder + QStringLiteral("/alsa.conf")); // no card, no default device
    alsa.open(QIODevice::WriteOnly);
    qputenv("PULSE_SERVER", "unix:" + folder + "/no-pulse");
    qputenv("PIPEWIRE_REMOTE", folder + "/no-pipewire");
    qputenv("XDG_RUNTIME_DIR", folder);
    qputenv("ALSA_CONFIG_PATH", folder + "/alsa.conf");
    qputenv("JACK_NO_START_SERVER", "1");
    qunsetenv("LUMO_AUDIO_OUTPUT");
    return qScopeGuard([names, saved] {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (saved[i])
                qputenv(names[i].constData(), *saved[i]);
            else
                qunsetenv(names[i].constData());
        }
    });
}

// The mono 16-bit samples of a WAV file written by the engine's file output.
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

// Makes a file of a 440 Hz tone (1/8 of full scale) with ffmpeg: `args` name
// the codec and container, `seconds` its length.
bool makeTone(const QString &path, double seconds, const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
                                                      "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t",
                                                      QString::number(seconds), "-ac", "1"}
                                               + args + QStringList{path});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg: %s", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

// The part of `from` after its first two seconds, its frames as they are,
// into `to` (`args`: the container's options).
bool cutStream(const QString &from, const QString &to, const QStringList &args)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-ss", "2",
                                                      "-i", from, "-c", "copy"} + args + QStringList{to});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        qWarning("ffmpeg: %s", ffmpeg.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Served)

class TstStreamPlayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void playsAndStopsLiveStream();
    void readsChineseTitles_data();
    void readsChineseTitles();
    void unreachableStreamIsTriedAgain_data();
    void unreachableStreamIsTriedAgain();
    void playlistAddressPlays_data();
    void playlistAddressPlays();
    void backOffGrowsToItsCap();
    void waitsAreDrawnBelowTheirSteps();
    void serverLaterHoldsTheNextAttempt_data();
    void serverLaterHoldsTheNextAttempt();
    void flappingStationIsAskedByTheSchedule();
    void stalledOpeningEndsInTheBackOff_data();
    void stalledOpeningEndsInTheBackOff();
    void soundReachesOutput_data();
    void soundReachesOutput();
    void comesBackAfterStationRestart_data();
    void comesBackAfterStationRestart();
    void playsStationOfSilence();
    void playsWhenStationReturns();
    void noSoundOutputEndsTheRequest();
    void frozenEngineIsAFailedAttempt();
    void decodesStreamText_data();
    void decodesStreamText();
    void cleansStreamText_data();
    void cleansStreamText();

private:
    QString source(const QString &name) const;

    std::unique_ptr<IcecastStation> m_station;
    QTemporaryDir m_media;      // sound files made by ffmpeg for this run
    LoopbackHttpServer m_files; // serves them
    LoopbackHttpServer m_servers; // serves one of them as SHOUTcast, and chunked
    QProcess m_mmsh;            // an mms-over-HTTP server of the tests' own
    quint16 m_mmshPort = 0;
};

void TstStreamPlayer::initTestCase()
{
    m_station = std::make_unique<IcecastStation>();
    QVERIFY2(m_station->ok(), qPrintable(m_station->errorString()));
    QVERIFY(m_station->setTitle(mount(IcecastStation::FmMount), kFmTitle));
    // Sent in UTF-8, delivered by the GBK mount as GBK bytes.
    QVERIFY(m_station->setTitle(mount(IcecastStation::GbkMount), kGbkTitle));

    // The other formats stations send, served from files made here.
    QVERIFY(m_media.isValid());
    const auto media = [this](const char *name) { return m_media.filePath(QString::fromLatin1(name)); };
    QVERIFY(makeTone(media("tone.aac"), 6, {"-c:a", "aac", "-b:a", "64k", "-f", "adts"}));
    QVERIFY(makeTone(media("tone.opus"), 6, {"-c:a", "libopus", "-b:a", "64k", "-f", "ogg"}));
    QVERIFY(makeTone(media("tone.ogg"), 6, {"-c:a", "libvorbis", "-q:a", "3", "-f", "ogg"}));
    QVERIFY(makeTone(media("tone.asf"), 12, {"-c:a", "wmav2", "-b:a", "64k"}));
    QVERIFY(makeTone(media("hls.m3u8"), 6, {"-c:a", "aac", "-b:a", "64k", "-f", "hls", "-hls_time", "2",
                                            "-hls_list_size", "0", "-hls_segment_filename", media("hls%d.ts")}));
    // A quarter second as a station sends it: frames, no tags.
    QVERIFY(makeTone(media("burst.mp3"), 0.25, {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0",
                                                "-write_xing", "0", "-f", "mp3"}));
    // MP3 as a listener joins it, from a station's encoder running for a
    // while: frames cut out of a longer stream (without the encoder's first
    // frames, whose priming is sound of its own). As encoders write it by
    // default: an ID3v2 tag first (with a title in it), then a Xing frame.
    QVERIFY(makeTone(media("long.mp3"), 8, {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0",
                                            "-write_xing", "0", "-f", "mp3"}));
    QVERIFY(cutStream(media("long.mp3"), media("tagged.mp3"), {"-metadata", "title=Lumo 标签", "-f", "mp3"}));
    QVERIFY(cutStream(media("long.mp3"), media("frames.mp3"), {"-id3v2_version", "0", "-write_xing", "0", "-f", "mp3"}));
    // A station of little bandwidth: 22.05 kHz mono at 32 kbit/s.
    QVERIFY(makeTone(media("low-long.mp3"), 8, {"-c:a", "libmp3lame", "-ar", "22050", "-b:a", "32k", "-f", "mp3"}));
    QVERIFY(cutStream(media("low-long.mp3"), media("low.mp3"), {"-f", "mp3"}));
    m_files.serveFolder(m_media.path());
    QVERIFY2(m_files.start(), qPrintable(m_files.errorString()));
    // Servers that answer otherwise than a web server does with a file.
    QFile frames(media("frames.mp3"));
    QVERIFY(frames.open(QIODevice::ReadOnly));
    const QByteArray mp3 = frames.readAll();
    LoopbackHttpServer::Reply icy = LoopbackHttpServer::Reply::of(200, mp3);
    icy.statusLine = "ICY 200 OK"; // SHOUTcast 1: no HTTP version at all
    icy.withLength = false;
    icy.extraHeaders = "content-type: audio/mpeg\r\nicy-name: Lumo\r\nicy-br: 128\r\n";
    m_servers.setReply("/icy.mp3", icy);
    LoopbackHttpServer::Reply chunked = LoopbackHttpServer::Reply::of(200, mp3);
    chunked.chunked = true;
    chunked.extraHeaders = "Content-Type: audio/mpeg\r\n";
    m_servers.setReply("/chunked.mp3", chunked);
    QVERIFY2(m_servers.start(), qPrintable(m_servers.errorString()));

    // mms: Windows Media over HTTP, from the tests' own little server.
    m_mmshPort = testsupport::freeLoopbackPort();
    m_mmsh.start(QStringLiteral("python3"), {testsupport::sourcePath(QStringLiteral("tests/support/mmsh_server.py")),
                                             QString::number(m_mmshPort), media("tone.asf")});
    QVERIFY(m_mmsh.waitForReadyRead(10000));
    QVERIFY2(m_mmsh.readLine().startsWith("ready"), "the mmsh server did not start (port taken?)");
}

void TstStreamPlayer::cleanupTestCase()
{
    m_mmsh.closeWriteChannel(); // it ends with its input
    if (!m_mmsh.waitForFinished(5000))
        m_mmsh.kill();
    m_mmsh.waitForFinished(2000);
    m_files.stop();
    m_servers.stop();
}

// A sound source of the table below: "mount:/fm.mp3" on the station, "file:NAME"
// served over HTTP, "served:/PATH" as the other servers send it, "mmsh:" or
// "mms:" for the mms server.
QString TstStreamPlayer::source(const QString &name) const
{
    if (name.startsWith(QLatin1String("mount:")))
        return m_station->url(name.mid(6));
    if (name.startsWith(QLatin1String("file:")))
        return m_files.url(QLatin1Char('/') + name.mid(5));
    if (name.startsWith(QLatin1String("served:")))
        return m_servers.url(name.mid(7));
    return QStringLiteral("%1//127.0.0.1:%2/live").arg(name).arg(m_mmshPort);
}

void TstStreamPlayer::playsAndStopsLiveStream()
{
    auto player = silentPlayer();
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);
    QSignalSpy titles(player.get(), &MediaPlayer::TitleChange);
    QCOMPARE(player->playState(), PlayState::Undefined);

    // Setting the address with auto-start off opens nothing.
    player->setAutoStart(false);
    player->setVolume(50);
    QCOMPARE(player->volume(), 50);
    player->setUrl(m_station->url(mount(IcecastStation::FmMount)));
    QCOMPARE(player->playState(), PlayState::Ready);
    QTest::qWait(600);
    QCOMPARE(player->playState(), PlayState::Ready);
    QCOMPARE(m_station->listeners(mount(IcecastStation::FmMount)), 0);

    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    QList<int> states;
    for (const QList<QVariant> &change : changes)
        states.append(change.at(0).toInt());
    QCOMPARE(states.first(), int(PlayState::Ready));
    QVERIFY2(states.indexOf(int(PlayState::Transitioning)) > 0, qPrintable(statesText(states)));
    QCOMPARE(states.last(), int(PlayState::Playing));
    QCOMPARE(player->bufferingProgress(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 1, 5000); // the status page counts a little later

    const double start = player->currentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > start + 0.5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(player->getItemInfo(QStringLiteral("Title")).value_or(QString()), kFmTitle, 5000);
    // The title travels with its signal, already decoded.
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), kFmTitle);
    // Each report carries the state it reports.
    for (const QList<QVariant> &change : changes)
        QVERIFY(change.at(0).toInt() != int(PlayState::Undefined));

    player->stop();
    QCOMPARE(player->playState(), PlayState::Stopped);
    QCOMPARE(player->currentPosition(), 0.0);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 0, 5000);
    QTest::qWait(300); // late events of the stopped stream change nothing
    QCOMPARE(player->playState(), PlayState::Stopped);

    player->close();
    QVERIFY(player->url().isEmpty());
    QCOMPARE(player->playState(), PlayState::Stopped);
    QVERIFY(!player->getItemInfo(QStringLiteral("Title")).has_value());
}

void TstStreamPlayer::readsChineseTitles_data()
{
    QTest::addColumn<QString>("mountName");
    QTest::addColumn<QString>("title");
    QTest::newRow("utf-8 mount") << mount(IcecastStation::FmMount) << kFmTitle;
    QTest::newRow("gbk mount") << mount(IcecastStation::GbkMount) << kGbkTitle;
}

void TstStreamPlayer::readsChineseTitles()
{
    QFETCH(QString, mountName);
    QFETCH(QString, title);
    auto player = silentPlayer();
    QSignalSpy titles(player.get(), &MediaPlayer::TitleChange);
    // Auto-start on: the address alone starts playing.
    player->setAutoStart(true);
    player->setUrl(m_station->url(mountName));
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(player->getItemInfo(QStringLiteral("Title")).value_or(QString()), title, 6000);
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), title);
}

void TstStreamPlayer::unreachableStreamIsTriedAgain_data()
{
    // The address (a path of the playlist server, or a whole address), the
    // playlists, and whether each attempt goes through the playlist server.
    QTest::addColumn<QString>("address");
    QTest::addColumn<Playlists>("playlists");
    const QByteArray m3u = "audio/x-mpegurl";
    QTest::newRow("404") << "/gone.mp3" << Playlists{};
    QTest::newRow("503") << "/busy.mp3" << Playlists{{"/busy.mp3", {"text/html", "busy", 503}}};
    QTest::newRow("refused port")
        << QStringLiteral("http://127.0.0.1:%1/fm.mp3").arg(testsupport::freeLoopbackPort()) << Playlists{};
    QTest::newRow("answers and drops at once") << "/drop.mp3" << Playlists{{"/drop.mp3", {"audio/mpeg", "", 200}}};
    // Only network addresses are opened, also where a server redirects.
    QTest::newRow("redirect to a local file")
        << "/local.mp3" << Playlists{{"/local.mp3", {"text/html", "", 302, "file:///usr/share/sounds/alsa/Noise.wav"}}};
    QTest::newRow("redirect to a descriptor") << "/fd.mp3" << Playlists{{"/fd.mp3", {"text/html", "", 302, "fd://0"}}};
    QTest::newRow("redirect to data") << "/data.mp3"
                                      << Playlists{{"/data.mp3", {"text/html", "", 302, "data:audio/mpeg;base64,//uQZAAAAAAA"}}};
    QTest::newRow("not an address") << "http://" << Playlists{};
    QTest::newRow("playlist naming itself") << "/self.m3u" << Playlists{{"/self.m3u", {m3u, "#EXTM3U\nSERVER/self.m3u\n"}}};
    QTest::newRow("empty playlist") << "/empty.m3u" << Playlists{{"/empty.m3u", {m3u, "#EXTM3U\n"}}};
    QTest::newRow("playlist of refused entries")
        << "/dead.pls"
        << Playlists{{"/dead.pls", {"audio/x-scpls", "[playlist]\nNumberOfEntries=2\nFile1=REFUSED/a.mp3\n"
                                                   "File2=REFUSED/b.mp3\nVersion=2\n"}}};
    QTest::newRow("two playlists naming each other")
        << "/ping.m3u" << Playlists{{"/ping.m3u", {m3u, "SERVER/pong.m3u\n"}}, {"/pong.m3u", {m3u, "SERVER/ping.m3u\n"}}};
    // Playlists naming playlists, deeper than any station nests them, before the stream.
    Playlists chain;
    for (int i = 1; i <= 6; ++i)
        chain.insert("/chain" + QByteArray::number(i) + ".m3u", {m3u, "SERVER/chain" + QByteArray::number(i + 1) + ".m3u\n"});
    chain.insert("/chain7.m3u", {m3u, "STATION/fm.mp3\n"});
    QTest::newRow("playlists nested 7 deep") << "/chain1.m3u" << chain;
    QByteArray many = "#EXTM3U\n";
    for (int i = 0; i < 200; ++i)
        many += "SERVER/gone" + QByteArray::number(i) + ".mp3\n";
    QTest::newRow("200 entries that are all gone") << "/many.m3u" << Playlists{{"/many.m3u", {m3u, many}}};
}

// A stream that cannot be opened while the play request stands is reached for
// again: connecting and waiting in turn, never idle, each wait longer than the
// one before, a bounded number of requests each time; a stop ends it all.
void TstStreamPlayer::unreachableStreamIsTriedAgain()
{
    QFETCH(QString, address);
    QFETCH(Playlists, playlists);
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    servePlaylists(server, playlists, m_station->baseUrl());
    const bool served = address.startsWith(QLatin1Char('/'));
    if (served)
        address = server.url(address);

    auto player = silentPlayer();
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);
    QSignalSpy failed(player.get(), &MediaPlayer::PlaybackFailed);
    player->setAutoStart(false);
    player->setUrl(address);
    player->play();
    const auto attempts = [&] { return statesOf(changes).count(int(PlayState::Transitioning)); };
    QTRY_VERIFY_WITH_TIMEOUT(attempts() >= 3, 40000);
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Waiting, 20000);
    const QList<int> states = statesOf(changes);
    for (const int state : states) {
        QVERIFY2(state == int(PlayState::Ready) || state == int(PlayState::Transitioning) || state == int(PlayState::Waiting),
                 qPrintable(statesText(states)));
    }
    QCOMPARE(states.count(int(PlayState::Ready)), 1); // the address set, before the play
    QVERIFY(failed.isEmpty()); // the station may be back any moment
    QCOMPARE(m_station->listeners(mount(IcecastStation::FmMount)), 0);

    if (served) {
        // Each attempt asks the server a bounded number of times (the address
        // once, a few playlist entries), and waits longer than the one before.
        const QByteArray path = QUrl(address).path().toUtf8();
        const QList<qint64> times = server.requestTimes(path);
        const int made = attempts();
        QVERIFY2(server.requests().size() <= made * 10,
                 qPrintable(QStringLiteral("%1 requests in %2 attempts").arg(server.requests().size()).arg(made)));
        QVERIFY2(times.size() >= 3, qPrintable(QStringLiteral("%1 requests").arg(times.size())));
        // One connection per attempt: the address is asked once in each (the
        // last attempt may still be on its way).
        QVERIFY2(times.size() <= made && times.size() >= made - 1,
                 qPrintable(QStringLiteral("%1 requests of the address in %2 attempts").arg(times.size()).arg(made)));
        QVERIFY2(times[1] - times[0] >= 950 && times[2] - times[1] >= 1950,
                 qPrintable(QStringLiteral("attempts at %1, %2, %3 ms").arg(times[0]).arg(times[1]).arg(times[2])));
    }

    player->stop();
    QCOMPARE(player->playState(), PlayState::Stopped);
    const int requests = server.requests().size();
    QTest::qWait(2500); // longer than the waits so far: nothing more comes
    QCOMPARE(player->playState(), PlayState::Stopped);
    QCOMPARE(server.requests().size(), requests);
    QCOMPARE(server.openConnections(), 0);
}

void TstStreamPlayer::playlistAddressPlays_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<Playlists>("playlists");
    const QByteArray m3u = "audio/x-mpegurl";
    QTest::newRow("m3u") << QByteArray("/fm.m3u")
                         << Playlists{{"/fm.m3u", {m3u, "#EXTM3U\n#EXTINF:-1,Lumo FM\nSTATION/fm.mp3\n"}}};
    QTest::newRow("m3u as text/plain") << QByteArray("/listen.m3u")
                                       << Playlists{{"/listen.m3u", {"text/plain", "STATION/fm.mp3\r\n"}}};
    QTest::newRow("pls") << QByteArray("/fm.pls")
                         << Playlists{{"/fm.pls", {"audio/x-scpls", "[playlist]\nNumberOfEntries=1\nFile1=STATION/fm.mp3\n"
                                                                    "Title1=Lumo FM\nLength1=-1\nVersion=2\n"}}};
    QTest::newRow("playlist of two playlists")
        << QByteArray("/both.m3u")
        << Playlists{{"/both.m3u", {m3u, "#EXTM3U\nSERVER/dead.m3u\nSERVER/fm.pls\n"}},
                     {"/dead.m3u", {m3u, "#EXTM3U\nREFUSED/fm.mp3\n"}},
                     {"/fm.pls", {"audio/x-scpls", "[playlist]\nFile1=STATION/fm.mp3\nFile2=STATION/net.mp3\n"}}};
    QTest::newRow("first entries dead")
        << QByteArray("/mirrors.pls")
        << Playlists{{"/mirrors.pls", {"audio/x-scpls", "[playlist]\nNumberOfEntries=3\nFile1=REFUSED/fm.mp3\n"
                                                        "File2=STATION/nothing.mp3\nFile3=STATION/fm.mp3\n"}}};
}

// A playlist address plays its first playable entry as the channel's stream:
// the same states, title and time as the stream's own address, and a stop
// ends every connection the player opened.
void TstStreamPlayer::playlistAddressPlays()
{
    QFETCH(QByteArray, path);
    QFETCH(Playlists, playlists);
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    servePlaylists(server, playlists, m_station->baseUrl());

    auto player = silentPlayer();
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);
    QSignalSpy titles(player.get(), &MediaPlayer::TitleChange);
    player->setAutoStart(false);
    player->setUrl(server.url(QString::fromUtf8(path)));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 15000);
    QCOMPARE(player->bufferingProgress(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(player->getItemInfo(QStringLiteral("Title")).value_or(QString()), kFmTitle, 6000);
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), kFmTitle);
    const double start = player->currentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > start + 0.5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 1, 5000); // the status page counts a little later
    QCOMPARE(m_station->listeners(mount(IcecastStation::NetMount)), 0);
    const QList<int> states = statesOf(changes);
    QCOMPARE(states.first(), int(PlayState::Ready));
    for (const int state : states.mid(1)) {
        QVERIFY2(state == int(PlayState::Transitioning) || state == int(PlayState::Buffering) || state == int(PlayState::Playing),
                 qPrintable(statesText(states)));
    }

    player->stop();
    QCOMPARE(player->playState(), PlayState::Stopped);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
    const int requests = server.requests().size();
    QTest::qWait(1500); // late events of the stopped stream open nothing
    QCOMPARE(player->playState(), PlayState::Stopped);
    QCOMPARE(server.requests().size(), requests);
    QCOMPARE(m_station->listeners(mount(IcecastStation::FmMount)), 0);
}

void TstStreamPlayer::backOffGrowsToItsCap()
{
    // The longest wait before attempt n+1 after n attempts that failed:
    // doubling from 4 s, then at most one attempt every 30 s for a dead address.
    const QList<int> expected{4000, 8000, 16000, 30000, 30000, 30000, 30000};
    for (int failures = 0; failures < expected.size(); ++failures)
        QCOMPARE(ReconnectBackoff::stepMs(failures), expected[failures]);
    QCOMPARE(ReconnectBackoff::stepMs(1000), 30000);
}

// One player against a station that is down: its first five waits are drawn
// below their steps (here from a source of the test's own), none longer than
// its step, most of them well off it, so that a whole audience that lost the
// station together does not come back together.
void TstStreamPlayer::waitsAreDrawnBelowTheirSteps()
{
    auto player = std::make_unique<StreamPlayer>(output(QStringLiteral("null")));
    const QList<double> parts{0.5, 0.0, 0.25, 0.0, 0.0};
    player->setRandomSource([parts, at = 0]() mutable { return parts.value(at++, 0.0); });
    WaitClock clock(*player);
    player->setAutoStart(false);
    player->setUrl(QStringLiteral("http://127.0.0.1:%1/fm.mp3").arg(testsupport::freeLoopbackPort()));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(clock.waits().size() >= 5, 60000);
    player->stop();

    const QList<qint64> expected{2500, 2000, 7000, 7500, 7500};
    const QList<qint64> steps{4000, 8000, 16000, 30000, 30000};
    QString shown;
    int wellOff = 0;
    for (int i = 0; i < 5; ++i) {
        const qint64 wait = clock.waits().at(i);
        shown += QStringLiteral(" %1").arg(wait);
        // Waited for as long as drawn (the engine's answer adds a little).
        QVERIFY2(wait >= expected[i] && wait < expected[i] + 1000, qPrintable(shown));
        QVERIFY2(wait <= steps[i], qPrintable(shown));
        if (wait < steps[i] * 0.9)
            ++wellOff;
    }
    qInfo("the first five waits, ms:%s", qPrintable(shown));
    QVERIFY2(wellOff >= 2, qPrintable(shown));
}

void TstStreamPlayer::serverLaterHoldsTheNextAttempt_data()
{
    // What the stream's server answers, and how long after its first
    // request the second may come at the earliest and the latest (the
    // test's player draws the back-off's shortest wait, 1 s, and the least
    // spread of a "later").
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("leastMs");
    QTest::addColumn<int>("mostMs");
    QTest::newRow("503, Retry-After: 20") << 503 << QByteArray("20") << 20000 << 24000;
    QTest::newRow("429, Retry-After: 3") << 429 << QByteArray("3") << 3000 << 7000;
    QTest::newRow("503, Retry-After as a date 5 s ahead") << 503 << QByteArray("date") << 3000 << 9000;
    // Without a Retry-After, or with one on an answer that is no "later",
    // the back-off alone decides.
    QTest::newRow("503 alone") << 503 << QByteArray() << 1000 << 4000;
    QTest::newRow("404, Retry-After: 20") << 404 << QByteArray("20") << 1000 << 4000;
}

// A server that answers "later" (503 busy, 429 too many requests) with a
// Retry-After is asked no sooner than it said; meanwhile the player waits.
void TstStreamPlayer::serverLaterHoldsTheNextAttempt()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, leastMs);
    QFETCH(int, mostMs);
    if (retryAfter == "date") {
        const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(5);
        retryAfter = QLocale::c().toString(at, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
    }
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(status, "<html>full, come back later</html>");
    reply.extraHeaders = "Content-Type: text/html\r\n";
    if (!retryAfter.isEmpty())
        reply.extraHeaders += "Retry-After: " + retryAfter + "\r\n";
    server.setReply("/fm.mp3", reply);

    auto player = silentPlayer();
    player->setAutoStart(false);
    player->setUrl(server.url(QStringLiteral("/fm.mp3")));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Waiting, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/fm.mp3") >= 2, mostMs + 5000);
    const QList<qint64> times = server.requestTimes("/fm.mp3");
    const qint64 apart = times[1] - times[0];
    qInfo("the second request came %lld ms after the first", qlonglong(apart));
    QVERIFY2(apart >= leastMs && apart <= mostMs, qPrintable(QString::number(apart)));
    player->stop();
    QCOMPARE(player->playState(), PlayState::Stopped);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
}

// A station that sends a quarter second of sound and drops the listener, over
// and over (overloaded, or a broken relay): its sound does not make the
// player count from the start again, so each new request comes no sooner
// than the back-off's schedule says, and nothing comes after a stop.
void TstStreamPlayer::flappingStationIsAskedByTheSchedule()
{
    QFile burst(m_media.filePath(QStringLiteral("burst.mp3")));
    QVERIFY(burst.open(QIODevice::ReadOnly));
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(200, burst.readAll());
    reply.withLength = false; // the close ends the body, as a station's drop does
    reply.extraHeaders = "Content-Type: audio/mpeg\r\n";
    server.setReply("/flap.mp3", reply);

    auto player = silentPlayer();
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);
    player->setAutoStart(false);
    player->setUrl(server.url(QStringLiteral("/flap.mp3")));
    player->play();
    QTRY_VERIFY_WITH_TIMEOUT(server.requestCount("/flap.mp3") >= 5, 30000);
    QVERIFY2(statesOf(changes).contains(int(PlayState::Playing)), qPrintable(statesText(statesOf(changes))));
    const QList<qint64> times = server.requestTimes("/flap.mp3");
    for (int i = 1; i < times.size(); ++i) {
        QVERIFY2(times[i] - times[i - 1] >= ReconnectBackoff::stepMs(i - 1) / 4 - 50,
                 qPrintable(QStringLiteral("request %1 came %2 ms after the one before").arg(i).arg(times[i] - times[i - 1])));
    }
    player->stop();
    const int requests = server.requestCount("/flap.mp3");
    QTest::qWait(2000); // longer than the last wait: nothing more comes
    QCOMPARE(server.requestCount("/flap.mp3"), requests);
}

void TstStreamPlayer::stalledOpeningEndsInTheBackOff_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("delayMs");
    using M = LoopbackHttpServer::Reply::Mode;
    QTest::newRow("opening never completes") << int(M::NeverAnswer) << 0 << 0;
    QTest::newRow("trickles a byte a second") << int(M::Slow) << 1 << 1000;
}

// A station whose answer never completes (it accepted and says nothing, or it
// trickles a byte a second) is given up within the opening's deadline, like
// one that refuses: the player waits, asks again, and plays once the station
// has recovered, with nobody pressing anything.
void TstStreamPlayer::stalledOpeningEndsInTheBackOff()
{
    QFETCH(int, mode);
    QFETCH(int, chunk);
    QFETCH(int, delayMs);
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(200, QByteArray(4096, '\xff'));
    reply.mode = LoopbackHttpServer::Reply::Mode(mode);
    reply.chunk = chunk;
    reply.delayMs = delayMs;
    reply.extraHeaders = "Content-Type: audio/mpeg\r\n";
    server.setReply("/stall.mp3", reply);

    auto player = silentPlayer();
    player->setAutoStart(false);
    player->setUrl(server.url(QStringLiteral("/stall.mp3")));
    player->play();
    QCOMPARE(player->playState(), PlayState::Transitioning);
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Waiting, StreamPlayer::OpenDeadlineMs + 5000);
    QCOMPARE(server.requestCount("/stall.mp3"), 1);

    // The station recovers: the same address leads to its stream again.
    LoopbackHttpServer::Reply back = LoopbackHttpServer::Reply::of(302, QByteArray());
    back.extraHeaders = "Location: " + m_station->url(mount(IcecastStation::FmMount)).toUtf8() + "\r\n";
    server.setReply("/stall.mp3", back);
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 1, 5000);
    player->stop();
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 0, 5000);
}

void TstStreamPlayer::soundReachesOutput_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<int>("hz");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("minPeak");
    QTest::addColumn<int>("maxPeak");
    // The tone's peak is 1/8 of full scale; the volume scale is cubic (50 is about -18 dB).
    QTest::newRow("fm, full volume") << "mount:/fm.mp3" << IcecastStation::FmHz << 100 << 3000 << 5000;
    QTest::newRow("net, full volume") << "mount:/net.mp3" << IcecastStation::NetHz << 100 << 3000 << 5000;
    QTest::newRow("net, volume 50") << "mount:/net.mp3" << IcecastStation::NetHz << 50 << 380 << 650;
    QTest::newRow("aac (adts)") << "file:tone.aac" << 440 << 100 << 3000 << 5000;
    QTest::newRow("mp3 with an id3v2 tag and a xing frame") << "file:tagged.mp3" << 440 << 100 << 3000 << 5000;
    QTest::newRow("mp3, 22.05 kHz mono 32 kbit/s") << "file:low.mp3" << 440 << 100 << 3000 << 5000;
    QTest::newRow("shoutcast's ICY 200 OK") << "served:/icy.mp3" << 440 << 100 << 3000 << 5000;
    QTest::newRow("chunked body") << "served:/chunked.mp3" << 440 << 100 << 3000 << 5000;
    QTest::newRow("opus (ogg)") << "file:tone.opus" << 440 << 100 << 3000 << 5000;
    QTest::newRow("vorbis (ogg)") << "file:tone.ogg" << 440 << 100 << 3000 << 5000;
    QTest::newRow("hls, aac in mpeg-ts") << "file:hls.m3u8" << 440 << 100 << 3000 << 5000;
    QTest::newRow("mmsh, wma in asf") << "mmsh:" << 440 << 100 << 3000 << 5000;
    QTest::newRow("wma in asf over http") << "file:tone.asf" << 440 << 100 << 3000 << 5000;
    QTest::newRow("mms, as mmsh") << "mms:" << 440 << 50 << 380 << 650;
}

void TstStreamPlayer::soundReachesOutput()
{
    QFETCH(QString, sourceName);
    QFETCH(int, hz);
    QFETCH(int, volume);
    QFETCH(int, minPeak);
    QFETCH(int, maxPeak);
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    {
        StreamPlayer player(output(QStringLiteral("wav:") + wav));
        player.setAutoStart(false);
        player.setVolume(volume);
        player.setUrl(source(sourceName));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.currentPosition() > 2.0, 10000);
        player.stop();
        // The file is whole once the engine has left.
        QTRY_VERIFY_WITH_TIMEOUT(!player.engineRunning(), 5000);
    }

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
    // for the first frame of a stream joined mid-way (~25-40 ms) is not played
    // first. The silence is judged before the volume: at a lower volume the
    // decoder's faintest first samples (a step or two, below -80 dBFS) may
    // become zeros at the output, for a millisecond or so.
    const qsizetype leadingSilence = std::find_if(samples.cbegin(), samples.cend(),
                                                  [](qint16 s) { return std::abs(int(s)) > 3; })
        - samples.cbegin();
    QVERIFY2(leadingSilence < rate / 200,
             qPrintable(QStringLiteral("%1 samples of silence first").arg(leadingSilence)));
}

void TstStreamPlayer::comesBackAfterStationRestart_data()
{
    QTest::addColumn<int>("secondsDown");
    QTest::addColumn<bool>("throughPlaylist");
    QTest::newRow("server back at once") << 0 << false;
    QTest::newRow("server down 4 s") << 4 << false;
    QTest::newRow("playlist address, server down 4 s") << 4 << true;
}

void TstStreamPlayer::comesBackAfterStationRestart()
{
    QFETCH(int, secondsDown);
    QFETCH(bool, throughPlaylist);
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setReply("/net.pls", playlistReply("audio/x-scpls", "[playlist]\nFile1=" + m_station->url(mount(IcecastStation::NetMount)).toUtf8() + "\n"));
    auto player = silentPlayer();
    player->setAutoStart(false);
    player->setUrl(throughPlaylist ? server.url(QStringLiteral("/net.pls")) : m_station->url(mount(IcecastStation::NetMount)));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);

    QVERIFY2(m_station->restartServer(secondsDown), qPrintable(m_station->errorString()));
    // The new server counts the player once it has come back by itself (a
    // short outage may be bridged by the seconds already buffered, without
    // any change of state); then it plays on.
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::NetMount)), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    const double back = player->currentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > back + 1.0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::NetMount)), 1, 5000); // the status page counts a little later
    QList<int> states;
    for (const QList<QVariant> &change : changes)
        states.append(change.at(0).toInt());
    for (const int state : states) {
        QVERIFY2(state != int(PlayState::Stopped) && state != int(PlayState::Ready),
                 qPrintable(QStringLiteral("a station restart is not an end: ") + statesText(states)));
    }
    player->stop();
    QCOMPARE(player->playState(), PlayState::Stopped);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::NetMount)), 0, 5000);
    QVERIFY(m_station->setTitle(mount(IcecastStation::FmMount), kFmTitle)); // a new server knows none
    QVERIFY(m_station->setTitle(mount(IcecastStation::GbkMount), kGbkTitle));
}

void TstStreamPlayer::playsStationOfSilence()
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
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    const double start = player->currentPosition();
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > start + 0.5, 5000);
    player->stop();
    QCOMPARE(player->playState(), PlayState::Stopped);

    // The next stream, one with sound, plays as ever.
    player->setUrl(m_station->url(mount(IcecastStation::NetMount)));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    player->stop();
}

// Play pressed while the station is off the air: the request stands, the
// player keeps reaching for the stream, and the sound comes once the station
// is back, with nobody pressing anything.
void TstStreamPlayer::playsWhenStationReturns()
{
    auto player = silentPlayer();
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);
    player->setAutoStart(false);
    player->setUrl(m_station->url(mount(IcecastStation::NetMount)));
    QVERIFY2(m_station->stopServer(), qPrintable(m_station->errorString()));
    auto restart = qScopeGuard([this] { m_station->startServer(); });
    player->play();
    // Two attempts failed: the wait before the next is still short.
    QTRY_VERIFY_WITH_TIMEOUT(statesOf(changes).count(int(PlayState::Waiting)) >= 2, 30000);
    const QList<int> before = statesOf(changes);
    for (const int state : before.mid(1)) {
        QVERIFY2(state == int(PlayState::Transitioning) || state == int(PlayState::Waiting), qPrintable(statesText(before)));
    }
    QVERIFY2(m_station->startServer(), qPrintable(m_station->errorString()));
    restart.dismiss();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::NetMount)), 1, 5000);

    player->stop();
    QCOMPARE(player->playState(), PlayState::Stopped);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::NetMount)), 0, 5000);
    QVERIFY(m_station->setTitle(mount(IcecastStation::FmMount), kFmTitle));
    QVERIFY(m_station->setTitle(mount(IcecastStation::GbkMount), kGbkTitle));
}

// No sound server and no sound device: the stream opens, no output does.
// Asking again would not mend that, so the request ends with PlaybackFailed,
// Ready, and no further connection to the station.
void TstStreamPlayer::noSoundOutputEndsTheRequest()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const auto restore = withoutSoundOutput(empty.path());
    StreamPlayer player; // the sound outputs the engine finds on the machine, none of them usable
    QSignalSpy changes(&player, &MediaPlayer::PlayStateChange);
    QSignalSpy failed(&player, &MediaPlayer::PlaybackFailed);
    player.setAutoStart(false);
    player.setUrl(m_station->url(mount(IcecastStation::FmMount)));
    player.play();
    QVERIFY(failed.wait(15000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(player.playState(), PlayState::Ready);
    QCOMPARE(statesOf(changes).last(), int(PlayState::Ready));
    QVERIFY2(!statesOf(changes).contains(int(PlayState::Playing)), qPrintable(statesText(statesOf(changes))));
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::FmMount)), 0, 5000);
    QTest::qWait(2000); // no attempt follows
    QCOMPARE(player.playState(), PlayState::Ready);
    QCOMPARE(m_station->listeners(mount(IcecastStation::FmMount)), 0);
    QCOMPARE(failed.count(), 1);

    // The request is over: a new one is a new try, and fails the same way.
    player.play();
    QCOMPARE(player.playState(), PlayState::Transitioning);
    QVERIFY(failed.wait(15000));
    QCOMPARE(player.playState(), PlayState::Ready);
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
}

// The engine's process of this test now, 0 when none runs.
qint64 enginePid()
{
    return testsupport::childRunning(QCoreApplication::applicationPid(),
                                     QCoreApplication::applicationDirPath() + QStringLiteral("/lumoplayer-engine"));
}

// The engine stops (SIGSTOP) while it plays: no sound moves, nothing tells.
// Within 10 s the player no longer says it plays and reaches for the stream
// again, with an engine that answers; the frozen one going on (SIGCONT)
// changes nothing of that.
void TstStreamPlayer::frozenEngineIsAFailedAttempt()
{
    auto player = silentPlayer();
    player->setAutoStart(false);
    player->setUrl(m_station->url(mount(IcecastStation::NetMount)));
    player->play();
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 10000);
    const qint64 frozen = enginePid();
    QVERIFY(frozen > 0);
    QSignalSpy changes(player.get(), &MediaPlayer::PlayStateChange);
    QVERIFY(::kill(pid_t(frozen), SIGSTOP) == 0);
    auto thaw = qScopeGuard([frozen] { ::kill(pid_t(frozen), SIGCONT); });
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY_WITH_TIMEOUT(player->playState() != PlayState::Playing, 10000);
    QVERIFY2(since.elapsed() < 10000, qPrintable(QString::number(since.elapsed())));
    const QList<int> states = statesOf(changes);
    QVERIFY2(states.contains(int(PlayState::Waiting)) || states.contains(int(PlayState::Transitioning)),
             qPrintable(statesText(states)));
    const double position = player->currentPosition();
    thaw.dismiss();
    ::kill(pid_t(frozen), SIGCONT);
    QTRY_COMPARE_WITH_TIMEOUT(player->playState(), PlayState::Playing, 15000);
    QVERIFY(enginePid() != frozen);
    QTRY_VERIFY_WITH_TIMEOUT(player->currentPosition() > position + 1.0, 5000); // the clock counts again
    player->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player->engineRunning(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_station->listeners(mount(IcecastStation::NetMount)), 0, 5000);
}

void TstStreamPlayer::decodesStreamText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QByteArray("\xe6\x96\xb0\xe9\x97\xbb 1") << QStringLiteral("新闻 1");
    QTest::newRow("gbk") << QByteArray("\xd0\xc2\xce\xc5 1") << QStringLiteral("新闻 1");
    QTest::newRow("ascii") << QByteArray("Lumo FM") << QStringLiteral("Lumo FM");
    QTest::newRow("neither") << QByteArray("a\xff") << QStringLiteral("a\uFFFD");
    // A station cuts its titles at a byte limit, here within the last character.
    const QByteArray cut = QStringLiteral("周杰伦 - 七里香").toUtf8();
    QTest::newRow("utf-8 cut in a character") << cut.chopped(1) << QStringLiteral("周杰伦 - 七里");
    QTest::newRow("utf-8 cut after two of four bytes") << QByteArray("\xe6\x96\xb0 \xf0\x9f") << QStringLiteral("新 ");
    // GBK whose last character reads as the start of a UTF-8 one stays GBK.
    QTest::newRow("gbk, ascii before") << QByteArray("FM \xe4\xb8") << QStringLiteral("FM 涓");
}

void TstStreamPlayer::decodesStreamText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeStreamText(bytes), text);
}

void TstStreamPlayer::cleansStreamText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("clean") << QStringLiteral("新闻 - 天气") << QStringLiteral("新闻 - 天气");
    QTest::newRow("terminal escape") << QStringLiteral("\x1b[2J\x1b]0;owned\x07新闻") << QStringLiteral("[2J]0;owned新闻");
    QTest::newRow("line breaks between words") << QStringLiteral("Artist\r\nTitle") << QStringLiteral("Artist  Title");
    QTest::newRow("tab") << QStringLiteral("A\tB") << QStringLiteral("A B");
    QTest::newRow("C0 and DEL") << QStringLiteral("\x01" "a\x1f\x7f") << QStringLiteral("a");
    QTest::newRow("C1") << QString(QChar(0x85)) + QStringLiteral("新") + QChar(0x9b) << QStringLiteral("新");
    QTest::newRow("only controls") << QStringLiteral("\n\r\x1b") << QString();
    QTest::newRow("ideographic space stays") << QStringLiteral("新闻\u3000天气") << QStringLiteral("新闻\u3000天气");
}

void TstStreamPlayer::cleansStreamText()
{
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    QCOMPARE(cleanStreamText(raw), shown);
}

QTEST_GUILESS_MAIN(TstStreamPlayer)
#include "tst_streamplayer.moc"
