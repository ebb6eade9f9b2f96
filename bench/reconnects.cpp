// lumo_bench_reconnects: the sound engine's memory across drops of the station.
//
//   lumo_bench_reconnects [--drops N] [--output auto|null] [--untagged yes]
//
// A loopback server sends one second of a 128 kbit/s MP3 as ffmpeg writes it
// (an ID3v2 tag first) and closes the connection: the station drops. Each
// time the stream ends the engine is told to open it again, N times (default
// 100), in one engine process, as the player does while a play request stands.
// --untagged yes: the MP3 without its tag (for an engine that cannot play one).
// With --output auto (the default) the engine plays to a private PulseAudio
// server with a null sink, as on a desktop.
// The engine's Uss (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup),
// its Private_Dirty alone and its Rss are read while the stream plays again
// after its first drop, after 10 drops and after the last one. Uss moves with
// what other processes on the machine map of the same libraries (a page of a
// library is private while no other process maps it); Private_Dirty does not.
// Prints: drops=N seconds=S, then uss, dirty and rss in KiB at the first, the
// tenth and the last drop, and the growth from the first to the last.
#include "platform/media/EngineProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivateSoundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Kibibytes of the fields named in /proc/PID/smaps_rollup.
long kib(qint64 pid, std::initializer_list<const char *> fields)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    long total = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        for (const char *field : fields) {
            if (line.startsWith(field))
                total += line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
        }
    }
    return total;
}

struct Memory {
    long uss = -1;   // Private_Clean + Private_Dirty: also what no other process maps of a library now
    long dirty = -1; // Private_Dirty: what the engine wrote (heap, buffers), whoever else runs
    long rss = -1;
};

Memory memory(qint64 pid)
{
    return {kib(pid, {"Private_Clean:", "Private_Dirty:"}), kib(pid, {"Private_Dirty:"}), kib(pid, {"Rss:"})};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int drops = 100;
    QString output = QStringLiteral("auto");
    bool untagged = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--drops"))
            drops = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--output"))
            output = args[i + 1];
        else if (args[i] == QLatin1String("--untagged"))
            untagged = args[i + 1] == QLatin1String("yes");
    }

    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("burst.mp3"));
    QProcess ffmpeg;
    QStringList encode{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                       "-t", "1", "-c:a", "libmp3lame", "-b:a", "128k"};
    if (untagged)
        encode << "-id3v2_version" << "0" << "-write_xing" << "0";
    ffmpeg.start(QStringLiteral("ffmpeg"), encode << "-f" << "mp3" << mp3);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    QFile file(mp3);
    file.open(QIODevice::ReadOnly);
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(200, file.readAll());
    reply.withLength = false; // a live stream's body: it ends when the connection does
    reply.extraHeaders = "Content-Type: audio/mpeg\r\n";
    server.setReply("/live.mp3", reply);
    if (!server.start()) {
        std::fprintf(stderr, "no server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    std::unique_ptr<PrivateSoundServer> sound;
    if (output == QLatin1String("auto")) {
        sound = std::make_unique<PrivateSoundServer>();
        if (!sound->ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(sound->errorString()));
            return 1;
        }
        sound->applyToThisProcess();
    }

    EngineProcess engine({QStringLiteral("--output"), output});
    if (!engine.start()) {
        std::fprintf(stderr, "the engine did not start\n");
        return 1;
    }
    const qint64 pid = engine.processId();
    const QByteArray url = server.url(QStringLiteral("/live.mp3")).toUtf8();
    std::uint64_t id = 0;
    int dropped = 0;
    Memory first, tenth, last;
    QElapsedTimer clock;
    clock.start();
    const auto open = [&] {
        engineprotocol::CommandLine line;
        line.command = engineprotocol::Command::Open;
        line.id = ++id;
        line.text = url.toStdString();
        engine.send(line);
    };
    QObject::connect(&engine, &EngineProcess::event, &app, [&](const engineprotocol::EventLine &event) {
        if (event.id != id)
            return;
        if (event.event == engineprotocol::Event::Playing) {
            if (dropped == 1)
                first = memory(pid);
            if (dropped == 10)
                tenth = memory(pid);
            if (dropped == drops) {
                last = memory(pid);
                app.quit();
            }
        } else if (event.event == engineprotocol::Event::Ended) {
            ++dropped;
            std::fprintf(stderr, "\rdrop %d (%s)", dropped, engineprotocol::endName(event.end));
            open();
        }
    });
    QObject::connect(&engine, &EngineProcess::lost, &app, [&] { app.exit(1); });
    QTimer::singleShot(std::max(60000, drops * 10000), &app, [&] { app.exit(2); });
    open();
    const int status = app.exec();
    std::fprintf(stderr, "\n");
    std::printf("drops=%d seconds=%.0f\n", dropped, clock.elapsed() / 1000.0);
    std::printf("uss_kib %ld %ld %ld growth %ld\n", first.uss, tenth.uss, last.uss, last.uss - first.uss);
    std::printf("dirty_kib %ld %ld %ld growth %ld\n", first.dirty, tenth.dirty, last.dirty, last.dirty - first.dirty);
    std::printf("rss_kib %ld %ld %ld growth %ld\n", first.rss, tenth.rss, last.rss, last.rss - first.rss);
    engine.end();
    return status;
}
