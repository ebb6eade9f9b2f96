// The line protocol between the player and its sound engine, both ways: each
// command and event written and read back as it was, and lines that are
// malformed, oversized or unknown read as nothing. Then the real engine,
// sent such lines before a play: it drops them and plays the play.
#include "platform/download/StreamSchemes.h"
#include "platform/media/engine/EngineProtocol.h"
#include "tests/support/IcecastStation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <string>

using namespace engineprotocol;

// The data slots pass both structs through QTest columns and QFETCH takes them back by type, so
// Qt's meta-type system has to know them. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(CommandLine)
Q_DECLARE_METATYPE(EventLine)

namespace {

// The defaults stand for what a verb does not carry. Since same() compares all four fields, the
// parser must leave the unused ones at these values: "stop" has to read back with id 0, value 0
// and an empty text.
CommandLine command(Command verb, std::uint64_t id = 0, long value = 0, std::string text = {})
{
    CommandLine line;
    line.command = verb;
    line.id = id;
    line.value = value;
    line.text = std::move(text);
    return line;
}

// Leaves end and retryAfterS as the struct initialises them, so reading any event but an ended one
// must leave them untouched too.
EventLine eventLine(std::uint64_t id, Event kind, long value = 0, std::string bytes = {})
{
    EventLine line;
    line.id = id;
    line.event = kind;
    line.value = value;
    line.bytes = std::move(bytes);
    return line;
}

// The status travels in value, 0 meaning none. A retryAfterS of -1 means that no wait was given,
// and nothing is written for it: End::Unreachable with 404 gives "5 ended unreachable 404".
EventLine ended(std::uint64_t id, End end, long status = 0, long retryAfterS = -1)
{
    EventLine line = eventLine(id, Event::Ended, status);
    line.end = end;
    line.retryAfterS = retryAfterS;
    return line;
}

// A field added to the struct must be added here as well, or the round trip would pass although
// the field was lost on the way.
bool same(const CommandLine &a, const CommandLine &b)
{
    return a.command == b.command && a.id == b.id && a.value == b.value && a.text == b.text;
}

// Compares end and retryAfterS for every kind of event, so a parser that sets them on, say, a
// volume event fails here.
bool same(const EventLine &a, const EventLine &b)
{
    return a.id == b.id && a.event == b.event && a.value == b.value && a.end == b.end
        && a.retryAfterS == b.retryAfterS && a.bytes == b.bytes;
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name, which runs once per row.
// Only the last slot starts a process; the others call the format, parse and scheme functions
// directly.
class TstEngineProtocol : public QObject {
    Q_OBJECT
private slots:
    void commandsBothWays_data();
    void commandsBothWays();
    void eventsBothWays_data();
    void eventsBothWays();
    void badLinesReadAsNothing_data();
    void badLinesReadAsNothing();
    void streamSchemes_data();
    void streamSchemes();
    void engineDropsBadLines();
};

void TstEngineProtocol::commandsBothWays_data()
{
    QTest::addColumn<CommandLine>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("open") << command(Command::Open, 7, 0, "http://127.0.0.1:8000/fm.mp3")
                          << QByteArray("open 7 http://127.0.0.1:8000/fm.mp3");
    // The address is the whole rest of the line after the id, so a space in it does not end it.
    QTest::newRow("open, an address with spaces") << command(Command::Open, 1, 0, "http://h/a b") << QByteArray("open 1 http://h/a b");
    QTest::newRow("volume") << command(Command::Volume, 0, 35) << QByteArray("volume 35");
    // A volume of 0 is written out, not dropped as a default.
    QTest::newRow("volume 0") << command(Command::Volume, 0, 0) << QByteArray("volume 0");
    QTest::newRow("stop") << command(Command::Stop) << QByteArray("stop");
    QTest::newRow("title") << command(Command::Title, 0, 0, "网络电台 - 午间新闻") << QByteArray("title 网络电台 - 午间新闻");
}

void TstEngineProtocol::commandsBothWays()
{
    QFETCH(CommandLine, line);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(format(line)), text);
    // Reads the expected text, not what format() returned, so that the same mistake in writer and
    // reader cannot cancel out.
    const std::optional<CommandLine> read = parseCommand(text.toStdString());
    // Leaves the test on an empty result, before the next line dereferences it.
    QVERIFY(read);
    QVERIFY(same(*read, line));
}

void TstEngineProtocol::eventsBothWays_data()
{
    QTest::addColumn<EventLine>("line");
    QTest::addColumn<QByteArray>("text");
    // A default EventLine is the ready event, the one event written without an id.
    QTest::newRow("ready") << EventLine{} << QByteArray("ready");
    QTest::newRow("opened") << eventLine(3, Event::Opened) << QByteArray("3 opened");
    QTest::newRow("playing") << eventLine(3, Event::Playing) << QByteArray("3 playing");
    QTest::newRow("buffering") << eventLine(3, Event::Buffering, 42) << QByteArray("3 buffering 42");
    QTest::newRow("position") << eventLine(3, Event::Position, 123456) << QByteArray("3 position 123456");
    QTest::newRow("volume") << eventLine(3, Event::Volume, 70) << QByteArray("3 volume 70");
    // Titles travel as raw bytes in base64, with no conversion of their encoding: four bytes
    // become eight characters, padding included.
    QTest::newRow("title, gbk bytes") << eventLine(3, Event::Title, 0, "\xd0\xc2\xce\xc5") << QByteArray("3 title 0MLOxQ==");
    // The space after the verb stays even when no bytes follow, and the line still reads as a
    // title.
    QTest::newRow("title, empty") << eventLine(3, Event::Title) << QByteArray("3 title ");
    // The content has line breaks of its own; base64 keeps the event on a single line.
    QTest::newRow("playlist") << eventLine(4, Event::Playlist, 0, "[playlist]\nFile1=http://a/\n")
                              << QByteArray("4 playlist W3BsYXlsaXN0XQpGaWxlMT1odHRwOi8vYS8K");
    QTest::newRow("ended eof") << ended(5, End::Eof) << QByteArray("5 ended eof");
    QTest::newRow("ended unreachable") << ended(5, End::Unreachable) << QByteArray("5 ended unreachable");
    QTest::newRow("ended unplayable") << ended(5, End::Unplayable) << QByteArray("5 ended unplayable");
    QTest::newRow("ended nooutput") << ended(5, End::NoOutput) << QByteArray("5 ended nooutput");
    QTest::newRow("ended with a status") << ended(5, End::Unreachable, 404) << QByteArray("5 ended unreachable 404");
    // The wait comes after the status, so it is the third word after the id: busy, 503, 120
    // seconds.
    QTest::newRow("busy, retry after") << ended(5, End::Busy, 503, 120) << QByteArray("5 ended busy 503 120");
}

void TstEngineProtocol::eventsBothWays()
{
    QFETCH(EventLine, line);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(format(line)), text);
    const std::optional<EventLine> read = parseEvent(text.toStdString());
    QVERIFY(read);
    QVERIFY(same(*read, line));
}

void TstEngineProtocol::badLinesReadAsNothing_data()
{
    QTest::addColumn<bool>("isCommand");
    QTest::addColumn<QByteArray>("text");
    const auto bad = [](const char *name, bool isCommand, const QByteArray &text) {
        QTest::newRow(name) << isCommand << text;
    };
    bad("empty command", true, "");
    bad("unknown verb", true, "play 1 http://a/");
    bad("verb in capitals", true, "OPEN 1 http://a/");
    bad("open without an address", true, "open 1");
    bad("open without an id", true, "open http://a/");
    bad("open with id 0", true, "open 0 http://a/");
    bad("open with a negative id", true, "open -1 http://a/");
    bad("volume not a number", true, "volume loud");
    bad("volume with a tail", true, "volume 50x");
    bad("volume empty", true, "volume ");
    bad("stop with a tail", true, "stop now");
    // The length is given because the constructor would otherwise stop at the NUL and leave a
    // valid open command: 16 characters, the NUL and the b make 18.
    bad("command with a NUL", true, QByteArray("open 1 http://a/\0b", 18));
    bad("command with a CR", true, "stop\r");
    // Well formed but for its length: the 16 characters in front push it past MaxCommandBytes
    // whatever that constant is.
    bad("oversized command", true, "open 1 http://a/" + QByteArray(int(MaxCommandBytes), 'a'));
    bad("empty event", false, "");
    bad("event without an id", false, "playing");
    bad("event with id 0", false, "0 playing");
    bad("unknown event", false, "3 exploded");
    bad("ready with an id", false, "3 ready");
    bad("playing with a tail", false, "3 playing now");
    bad("buffering not a number", false, "3 buffering half");
    bad("position negative", false, "3 position -5");
    bad("title not base64", false, "3 title %%%%");
    // Five characters, where padded base64 comes in groups of four.
    bad("title base64 cut short", false, "3 title 0MLOx");
    // Eight characters, so the length is right; only the place of the padding is wrong.
    bad("title padding inside", false, "3 title 0M==OxQ=");
    bad("unknown end", false, "3 ended exploded");
    bad("end status not a number", false, "3 ended busy soon");
    bad("end status out of range", false, "3 ended busy 5030");
    // In the struct -1 marks a wait that was not given, so it must not be accepted from the line
    // itself.
    bad("end with a negative wait", false, "3 ended busy 503 -1");
    bad("oversized event", false, "3 title " + QByteArray(int(MaxEventBytes), 'A'));
}

void TstEngineProtocol::badLinesReadAsNothing()
{
    QFETCH(bool, isCommand);
    QFETCH(QByteArray, text);
    // Built with the explicit size, so that a NUL and what follows it reach the parser.
    const std::string_view view(text.constData(), std::size_t(text.size()));
    if (isCommand)
        QVERIFY(!parseCommand(view));
    else
        QVERIFY(!parseEvent(view));
}

void TstEngineProtocol::streamSchemes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("stream");
    QTest::newRow("http") << "http://a/" << true;
    // Schemes are matched whatever their case.
    QTest::newRow("HTTPS") << "HTTPS://a/" << true;
    QTest::newRow("mms") << "mms://a/" << true;
    QTest::newRow("mmsh") << "mmsh://a/" << true;
    QTest::newRow("mmst") << "mmst://a/" << true;
    QTest::newRow("rtsp") << "rtsp://a/" << true;
    QTest::newRow("rtmp") << "rtmp://a/" << true;
    // From here on, addresses that would reach local files, descriptors or inline data instead of
    // a server: none may count as a stream.
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("fd") << "fd://0" << false;
    QTest::newRow("no scheme") << "/etc/passwd" << false;
    QTest::newRow("data") << "data://text/plain,a" << false;
}

void TstEngineProtocol::streamSchemes()
{
    QFETCH(QString, url);
    QFETCH(bool, stream);
    QCOMPARE(streamschemes::isStreamScheme(streamschemes::schemeOf(url.toStdString())), stream);
}

// The engine itself, given every kind of bad line before one good play.
void TstEngineProtocol::engineDropsBadLines()
{
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    QProcess engine;
    // The engine's error output goes to the test's own, so standard output holds protocol lines
    // alone and each can be parsed below.
    engine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    engine.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lumoplayer-engine"),
                 {QStringLiteral("--output"), QStringLiteral("null"), QStringLiteral("--player-pid"),
                  QString::number(QCoreApplication::applicationPid())});
    QVERIFY(engine.waitForStarted(5000));
    QByteArray input;
    // All but one of these must go unanswered. "open 2" is well formed and gets an ended event,
    // since only its scheme is refused.
    for (const char *line : {"", "play 1 http://a/", "open 1", "open x http://a/", "volume loud", "stop now",
                             "open 2 file:///etc/passwd", "\x01\x02\x03"})
        input += QByteArray(line) + '\n';
    // An oversized line with an open command in its tail. An engine that cut the line at its limit
    // and read the remainder as a new one might take up id 3.
    input += QByteArray(int(MaxCommandBytes) * 2, 'x') + " open 3 " + station.url(QStringLiteral("/fm.mp3")).toUtf8() + '\n';
    // Shows that the engine finds its place again at the line break after the oversized line.
    input += "open 4 " + station.url(QStringLiteral("/fm.mp3")).toUtf8() + '\n';
    engine.write(input);

    QByteArray output;
    const QDeadlineTimer deadline(15000);
    // Output is gathered across reads because a chunk may end in the middle of a line. The loop
    // waits in 200 ms slices and gives up after 15 s; the checks below then fail with what was
    // received.
    while (!deadline.hasExpired() && !output.contains("4 playing\n")) {
        engine.waitForReadyRead(200);
        output += engine.readAllStandardOutput();
    }
    // Ends the engine's input, on which it is expected to exit by itself; kill() only keeps a
    // hanging one from outliving the test.
    engine.closeWriteChannel();
    if (!engine.waitForFinished(5000))
        engine.kill();
    QVERIFY2(output.startsWith("ready\n"), output.constData());
    QVERIFY2(output.contains("2 ended unreachable\n"), output.constData()); // a local file is no stream
    // The line break in front ties the id to the start of a line. As "ready" comes first, an event
    // for id 1 or 3 would have one before it.
    QVERIFY2(!output.contains("\n1 ") && !output.contains("\n3 "), output.constData());
    QVERIFY2(output.contains("4 opened\n") && output.contains("4 playing\n"), output.constData());
    for (const QByteArray &line : output.split('\n')) {
        // Splitting leaves an empty piece after the final line break, which is no event.
        if (!line.isEmpty())
            QVERIFY2(parseEvent(line.toStdString()), line.constData());
    }
}

QTEST_GUILESS_MAIN(TstEngineProtocol)
#include "tst_engineprotocol.moc"
