// What the player makes of the bytes a station's address answers with, before
// any sound: playlist or stream, the addresses a playlist names (and those it
// may not), the bounds of one attempt through playlists, the station's
// titles taken out of the sound however the body is cut into pieces, and the
// digital silence dropped in front of the first sound, and how long a
// refusing server asks to be left alone.
#include "platform/media/PlaylistReader.h"
#include "platform/media/StreamAttempt.h"
#include "platform/media/engine/StreamBytes.h"

#include <QTest>

// Feeds fixed bytes, addresses and samples to the steps between a server's answer and the sound
// output, and compares what comes out. Tests with a _data() partner run once for each row of its
// table; the two StreamAttempt tests are written out as sequences of calls. StreamAttempt,
// IcyReader and SilenceTrim keep state between calls, so their tests depend on the order of those
// calls and start each fresh case with a new object or with begin().
class TstStreamBytes : public QObject {
    Q_OBJECT
private slots:
    void classifiesTheBody_data();
    void classifiesTheBody();
    void readsPlaylists_data();
    void readsPlaylists();
    void attemptStaysBounded();
    void separatesTitlesFromSound_data();
    void separatesTitlesFromSound();
    void dropsTheSilenceBeforeTheFirstSound_data();
    void dropsTheSilenceBeforeTheFirstSound();
    void readsRetryAfter_data();
    void readsRetryAfter();
    void attemptKeepsTheLongestLater();
};

void TstStreamBytes::classifiesTheBody_data()
{
    QTest::addColumn<QByteArray>("start");
    // Held as int so that the table needs no meta type for the enum; classifiesTheBody() casts the
    // result the same way.
    QTest::addColumn<int>("kind");
    using K = streambytes::Kind;
    QTest::newRow("m3u") << QByteArray("#EXTM3U\n#EXTINF:-1,Lumo\nhttp://a/fm.mp3\n") << int(K::Playlist);
    QTest::newRow("m3u with BOM and CR LF") << QByteArray("\xef\xbb\xbf#EXTM3U\r\nhttp://a/b\r\n") << int(K::Playlist);
    QTest::newRow("bare address list") << QByteArray("http://a/fm.mp3\r\n") << int(K::Playlist);
    QTest::newRow("pls, any case") << QByteArray("[Playlist]\nFile1=http://a/b\n") << int(K::Playlist);
    // It starts with #EXTM3U like the first row; the #EXT-X- tags after it make it Hls instead of
    // Playlist.
    QTest::newRow("hls") << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n") << int(K::Hls);
    // The length is given because the bytes contain zeros: without it QByteArray would stop at the
    // first one and keep 4 of the 6.
    QTest::newRow("mp3 frame") << QByteArray("\xff\xfb\x90\x64\x00\x00", 6) << int(K::Media);
    QTest::newRow("id3 tag") << QByteArray("ID3\x04\x00\x00", 6) << int(K::Media);
    QTest::newRow("ogg") << QByteArray("OggS\x00\x02", 6) << int(K::Media);
    // A body that is no playlist counts as Media even when it is a page, so Media does not promise
    // that anything can be decoded.
    QTest::newRow("html page") << QByteArray("<html><body>busy</body></html>") << int(K::Media);
}

void TstStreamBytes::classifiesTheBody()
{
    QFETCH(QByteArray, start);
    QFETCH(int, kind);
    QCOMPARE(int(streambytes::classify(start.toStdString())), kind);
}

void TstStreamBytes::readsPlaylists_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("entries");
    const QString base = QStringLiteral("http://radio.example/list/");
    QTest::newRow("m3u") << QByteArray("#EXTM3U\n#EXTINF:-1,Lumo FM\nhttp://s.example/fm.mp3\n")
                         << QStringList{QStringLiteral("http://s.example/fm.mp3")};
    // The keys are matched in any case (File1, file2), and NumberOfEntries, Title1, Length1 and
    // Version yield no entry.
    QTest::newRow("pls, other keys left") << QByteArray("[playlist]\nNumberOfEntries=2\nFile1=http://s.example/a\nTitle1=A\n"
                                                        "Length1=-1\nfile2=mmsh://s.example/b\nVersion=2\n")
                                          << QStringList{QStringLiteral("http://s.example/a"), QStringLiteral("mmsh://s.example/b")};
    // Resolved against the playlist's own address, whose folder is /list/: the two dots leave it,
    // which gives /live/fm.mp3. In the next row /etc/passwd becomes a path on the playlist's
    // server in the same way, so it stays in the list.
    QTest::newRow("relative entry") << QByteArray("../live/fm.mp3\r\n") << QStringList{QStringLiteral("http://radio.example/live/fm.mp3")};
    // Nothing local, whatever a playlist names: such entries are left out.
    QTest::newRow("local entries left out")
        << QByteArray("file:///etc/passwd\n/etc/passwd\nfd://3\nfdclose://4\ndata:audio/mp3;base64,AAAA\n"
                      "edl://a.mp3\nmemory://x\nhttps://s.example/ok\n")
        << QStringList{QStringLiteral("http://radio.example/etc/passwd"), QStringLiteral("https://s.example/ok")};
    QTest::newRow("blank lines, comments") << QByteArray("\n# a comment\n\n   \n") << QStringList{};
}

void TstStreamBytes::readsPlaylists()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, entries);
    QCOMPARE(ReadPlaylist(body, QStringLiteral("http://radio.example/list/fm.m3u")), entries);
}

void TstStreamBytes::attemptStaysBounded()
{
    // Playlists naming playlists: depth first, nothing deeper than MaxDepth,
    // nothing twice, at most MaxAddresses opened.
    StreamAttempt attempt;
    attempt.begin(QStringLiteral("http://a/0.m3u"));
    QCOMPARE(attempt.next(), std::optional(QStringLiteral("http://a/0.m3u")));
    // named() hands over the entries of the address that next() returned last. What 1.m3u names in
    // its turn is opened before late.mp3.
    attempt.named({QStringLiteral("http://a/1.m3u"), QStringLiteral("http://a/late.mp3")});
    QCOMPARE(attempt.next(), std::optional(QStringLiteral("http://a/1.m3u")));
    attempt.named({QStringLiteral("http://a/0.m3u"), QStringLiteral("http://a/2.m3u")}); // itself again: left out
    QCOMPARE(attempt.next(), std::optional(QStringLiteral("http://a/2.m3u")));
    attempt.named({QStringLiteral("http://a/3.m3u")});
    QCOMPARE(attempt.next(), std::optional(QStringLiteral("http://a/3.m3u")));
    // Counting 0.m3u as depth 0, 3.m3u is at depth 3 and still opens; its entry would be at depth
    // 4 and is dropped, so next() goes back to late.mp3.
    attempt.named({QStringLiteral("http://a/4-too-deep.m3u")});
    QCOMPARE(attempt.next(), std::optional(QStringLiteral("http://a/late.mp3")));
    // One failure reported with true is enough to keep unplayable() false; in the second half,
    // where each is reported with false, it turns true.
    attempt.failed(true);
    QCOMPARE(attempt.next(), std::nullopt);
    QVERIFY(!attempt.unplayable());

    attempt.begin(QStringLiteral("http://a/many.m3u"));
    QVERIFY(attempt.next());
    QStringList many;
    for (int i = 0; i < 50; ++i)
        many << QStringLiteral("http://a/%1.mp3").arg(i);
    attempt.named(many);
    // Starts at 1 because the playlist itself, opened above, counts towards MaxAddresses. With it
    // the 50 entries make 51, so the cap is what ends the loop only as long as MaxAddresses is
    // below 51.
    int opened = 1;
    while (attempt.next()) {
        attempt.failed(false);
        ++opened;
    }
    QCOMPARE(opened, StreamAttempt::MaxAddresses);
    QVERIFY(attempt.unplayable()); // nothing in any of them to play
}

void TstStreamBytes::separatesTitlesFromSound_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("sound");
    QTest::addColumn<QByteArrayList>("titles");
    // Builds one metadata block: a length byte counting units of 16, then the text filled up with
    // zeros. The first text below has 31 bytes, so it gets 1 zero and the length byte 2. Without
    // the outer % 16, a text that already fits would get 16 zeros too many.
    const auto block = [](const QByteArray &text) {
        QByteArray padded = text;
        padded.append(QByteArray((16 - padded.size() % 16) % 16, '\0'));
        return char(padded.size() / 16) + padded;
    };
    const QByteArray gbk("\xd0\xc2\xce\xc5");
    // At interval 4 a block follows each 4 bytes of sound. The single zero byte after efgh is a
    // block of length 0, which reports no title, and the GBK bytes come out undecoded.
    QTest::newRow("two titles, an empty block between")
        << 4 << "abcd" + block("StreamTitle='One';StreamUrl='';") + "efgh" + QByteArray(1, '\0') + "ijkl"
                 + block("StreamTitle='" + gbk + "';") + "mn"
        << QByteArray("abcdefghijklmn") << QByteArrayList{"One", gbk};
    // The quotes around n do not end the title; the last quote does, although no semicolon follows
    // it.
    QTest::newRow("a quote inside, the field last") << 2 << "ab" + block("StreamTitle='Rock 'n' Roll'") + "cd"
                                                    << QByteArray("abcd") << QByteArrayList{"Rock 'n' Roll"};
    QTest::newRow("no metadata") << 0 << QByteArray("abcdef") << QByteArray("abcdef") << QByteArrayList{};
}

void TstStreamBytes::separatesTitlesFromSound()
{
    QFETCH(int, interval);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, sound);
    QFETCH(QByteArrayList, titles);
    // The same body cut into pieces of every size gives the same result.
    for (int piece = 1; piece <= body.size(); ++piece) {
        // A new reader for each piece size, because it has to remember where in the sound or in a
        // block the last piece ended. Size 1 cuts between all bytes of a title; size body.size()
        // feeds everything at once.
        streambytes::IcyReader reader(static_cast<std::size_t>(interval));
        std::string gotSound;
        std::vector<std::string> gotTitles;
        for (int at = 0; at < body.size(); at += piece) {
            const QByteArray part = body.mid(at, piece);
            // feed() has to append to both outputs, since they are compared only after the last
            // piece.
            reader.feed(reinterpret_cast<const std::uint8_t *>(part.constData()), std::size_t(part.size()), gotSound, gotTitles);
        }
        QCOMPARE(QByteArray::fromStdString(gotSound), sound);
        QByteArrayList got;
        for (const std::string &t : gotTitles)
            got << QByteArray::fromStdString(t);
        QCOMPARE(got, titles);
    }
}

void TstStreamBytes::dropsTheSilenceBeforeTheFirstSound_data()
{
    // Blocks of decoded sound as they come, each "zeros,sound" frames of
    // `channels`; what reaches the output: "drop", "cut N" (frames off the
    // front) or "pass".
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<QStringList>("done");
    QTest::addColumn<qint64>("trimmedMs");
    // 1152 + 500 silent frames at 44100 Hz are 37.46 ms, reported as 37.
    QTest::newRow("the decoder's first frame, then sound")
        << 2 << QStringList{"1152,0", "500,652", "0,1152"} << QStringList{"drop", "cut 500", "pass"} << qint64(37);
    // Silence that comes after the first sound is part of the programme and passes.
    QTest::newRow("sound at once") << 2 << QStringList{"0,1152", "1152,0"} << QStringList{"pass", "pass"} << qint64(0);
    QTest::newRow("mono") << 1 << QStringList{"441,441"} << QStringList{"cut 441"} << qint64(10);
    // A station of silence: two seconds are dropped, then everything plays.
    QTest::newRow("nothing but silence")
        << 2 << QStringList{"44100,0", "44100,0", "44100,0", "0,10"} << QStringList{"drop", "pass", "pass", "pass"}
        << qint64(1000);
    // An encoder's priming, from a station's first frame: heard by nobody.
    QTest::newRow("priming below -80 dBFS, then sound")
        << 1 << QStringList{"q384,0", "q100,1052"} << QStringList{"drop", "cut 100"} << qint64(10);
    // Half a frame of zeros is no silent frame.
    QTest::newRow("a stereo frame half silent") << 2 << QStringList{"0,1"} << QStringList{"pass"} << qint64(0);
}

void TstStreamBytes::dropsTheSilenceBeforeTheFirstSound()
{
    QFETCH(int, channels);
    QFETCH(QStringList, blocks);
    QFETCH(QStringList, done);
    QFETCH(qint64, trimmedMs);
    constexpr int rate = 44100;
    streambytes::SilenceTrim trim;
    QStringList got;
    for (const QString &block : blocks) {
        const QStringList parts = block.split(u',');
        // "qN": N frames of faint priming (±3) instead of zeros.
        const bool faint = parts.at(0).startsWith(u'q');
        const int zeros = parts.at(0).mid(faint ? 1 : 0).toInt(), sound = parts.at(1).toInt();
        // Samples are interleaved, so frames are multiplied by channels: "500,652" in stereo gives
        // 2304 samples, the first 1000 of them zero.
        std::vector<std::int16_t> samples(std::size_t((zeros + sound) * channels), 0);
        for (std::size_t i = 0; faint && i < std::size_t(zeros * channels); ++i)
            samples[i] = std::int16_t(i % 2 ? 3 : -3);
        // "a stereo frame half silent": the right channel alone sounds.
        for (std::size_t i = std::size_t(zeros * channels); i < samples.size(); ++i)
            samples[i] = (i % 2 || channels == 1) ? 120 : 0;
        const streambytes::SilenceTrim::Cut cut = trim.next(samples.data(), samples.size(), channels, rate);
        got << (cut.dropAll ? QStringLiteral("drop")
                            : cut.silentFrames ? QStringLiteral("cut %1").arg(cut.silentFrames) : QStringLiteral("pass"));
    }
    QCOMPARE(got, done);
    // The division drops the fraction: in the priming row 384 + 100 frames are 10.97 ms and count
    // as 10.
    QCOMPARE(qint64(trim.trimmedNs() / 1000000), trimmedMs);
}

void TstStreamBytes::readsRetryAfter_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("seconds");
    // "Now" below is Sun, 06 Nov 1994 08:49:37 GMT.
    QTest::newRow("seconds") << QByteArray("20") << qint64(20);
    QTest::newRow("zero") << QByteArray("0") << qint64(0);
    QTest::newRow("blanks around") << QByteArray("  120 \t") << qint64(120);
    // A number too large for 32 bits is held at 2147483647 instead of wrapping round or being
    // refused.
    QTest::newRow("huge") << QByteArray("99999999999999999999999") << qint64(2147483647);
    QTest::newRow("a date 20 s ahead") << QByteArray("Sun, 06 Nov 1994 08:49:57 GMT") << qint64(20);
    QTest::newRow("a date next day") << QByteArray("Mon, 07 Nov 1994 08:49:37 GMT") << qint64(86400);
    QTest::newRow("a date across a leap day") << QByteArray("Wed, 01 Mar 2000 00:00:00 GMT") << qint64(167757023);
    // A date already past means no wait, 0; -1 is kept for values that cannot be read.
    QTest::newRow("a date past") << QByteArray("Sat, 05 Nov 1994 08:49:37 GMT") << qint64(0);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    QTest::newRow("fraction") << QByteArray("1.5") << qint64(-1);
    QTest::newRow("empty") << QByteArray("") << qint64(-1);
    QTest::newRow("words") << QByteArray("later please") << qint64(-1);
    QTest::newRow("the obsolete date form") << QByteArray("Sunday, 06-Nov-94 08:49:57 GMT") << qint64(-1);
    // The zone must be written GMT; UTC is refused although it names the same time.
    QTest::newRow("no zone") << QByteArray("Sun, 06 Nov 1994 08:49:57 UTC") << qint64(-1);
    QTest::newRow("no such month") << QByteArray("Sun, 06 Foo 1994 08:49:57 GMT") << qint64(-1);
    // Refused, not carried over to 01:49 of the next day.
    QTest::newRow("hour 25") << QByteArray("Sun, 06 Nov 1994 25:49:57 GMT") << qint64(-1);
}

void TstStreamBytes::readsRetryAfter()
{
    QFETCH(QByteArray, value);
    QFETCH(qint64, seconds);
    const std::time_t now = 784111777; // Sun, 06 Nov 1994 08:49:37 GMT
    // The current time is passed in, so the date rows give the same seconds whenever the test
    // runs.
    QCOMPARE(qint64(streambytes::retryAfterSeconds(value.toStdString(), now)), seconds);
}

void TstStreamBytes::attemptKeepsTheLongestLater()
{
    // Two servers of one playlist refuse with "later": the attempt waits for
    // the longer; a new attempt starts without it.
    StreamAttempt attempt;
    attempt.begin(QStringLiteral("http://a/list.m3u"));
    QVERIFY(attempt.next());
    attempt.named({QStringLiteral("http://b/fm.mp3"), QStringLiteral("http://c/fm.mp3"), QStringLiteral("http://d/fm.mp3")});
    QVERIFY(attempt.next());
    // The second argument is the wait the server asked for, in milliseconds; the third failure
    // leaves it out and changes nothing. 20000 and then 5000 give 20000: the largest, not the last
    // or the sum.
    attempt.failed(true, 20000);
    QVERIFY(attempt.next());
    attempt.failed(true, 5000);
    QVERIFY(attempt.next());
    attempt.failed(true);
    QCOMPARE(attempt.next(), std::nullopt);
    QCOMPARE(attempt.laterMs(), 20000);
    attempt.begin(QStringLiteral("http://a/list.m3u"));
    QCOMPARE(attempt.laterMs(), 0);
}

QTEST_GUILESS_MAIN(TstStreamBytes)
#include "tst_streambytes.moc"
