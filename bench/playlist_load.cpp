// lumo_bench_playlist: what a stream address that is a playlist costs the
// station and the machine, through the program's own player.
//
//   lumo_bench_playlist [--seconds N]
//
// Starts the loopback station (icecast2) and, in a child process of its own
// (so that its threads do not count as the player's), an HTTP server with two
// playlists: /fm.m3u naming the station's /fm.mp3, and /self.m3u naming
// itself. Then:
//   1. plays /fm.m3u until the station counts the listener, stops, and after
//      3 s reads the connections still open: listeners at the station, and
//      connections at the playlist server;
//   2. plays /self.m3u for N s (default 10) and stops it for N s more: the
//      requests per second the playlist server got, and the player's CPU
//      (user + system time of this process, in cores) in each window.
// Prints one line of name=value figures. Exit status 1 when a server did not
// start, 2 when the station never counted the listener.
#include "platform/media/StreamPlayer.h"
#include "tests/support/IcecastStation.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

// The playlist server, run as `lumo_bench_playlist --serve STATION_URL`: prints
// its port, then answers "requests PATH" and "open" lines on its input with a
// number each, and ends with its input.
int serve(const QByteArray &stationUrl)
{
    LoopbackHttpServer server;
    if (!server.start())
        return 1;
    auto playlist = [](const QByteArray &body) {
        LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(200, body);
        reply.extraHeaders = "Content-Type: audio/x-mpegurl\r\n";
        return reply;
    };
    server.setReply("/fm.m3u", playlist("#EXTM3U\n" + stationUrl + "/fm.mp3\n"));
    server.setReply("/self.m3u", playlist("#EXTM3U\n" + server.url(QStringLiteral("/self.m3u")).toUtf8() + "\n"));
    std::printf("%u\n", unsigned(server.port()));
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QByteArray command = QByteArray::fromStdString(line).trimmed();
        if (command.startsWith("requests "))
            std::printf("%d\n", server.requestCount(command.mid(9)));
        else
            std::printf("%d\n", server.openConnections());
        std::fflush(stdout);
    }
    return 0;
}

// CPU seconds (user + system) this process has used, its ended threads included.
double cpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the line, counted from the state (field 3).
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

class ServerProcess {
public:
    bool start(const QString &stationUrl)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), stationUrl});
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            return false;
        m_port = m_process.readLine().trimmed().toUShort();
        return m_port != 0;
    }
    ~ServerProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    QString url(const char *path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path)); }
    int ask(const QByteArray &question)
    {
        m_process.write(question + '\n');
        if (!m_process.waitForReadyRead(5000))
            return -1;
        return m_process.readLine().trimmed().toInt();
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Lets the player's events run for `ms`.
void run(int ms)
{
    QTest::qWait(ms);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "--serve")
        return serve(argv[2]);
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int seconds = 10;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at > 0 && at + 1 < args.size())
        seconds = std::max(1, args.at(at + 1).toInt());

    IcecastStation station;
    if (!station.ok()) {
        std::fprintf(stderr, "lumo_bench_playlist: no station: %s\n", qPrintable(station.errorString()));
        return 1;
    }
    ServerProcess server;
    if (!server.start(station.baseUrl())) {
        std::fprintf(stderr, "lumo_bench_playlist: the playlist server did not start\n");
        return 1;
    }
    StreamPlayer player({QStringLiteral("--output"), QStringLiteral("null")});
    player.setAutoStart(false);

    // 1. A playlist naming the station: what stays open after a stop.
    const QString mount = QString::fromLatin1(IcecastStation::FmMount);
    player.setUrl(server.url("/fm.m3u"));
    player.play();
    QDeadlineTimer deadline(10000);
    while (station.listeners(mount) < 1 && !deadline.hasExpired())
        run(100);
    if (station.listeners(mount) < 1) {
        std::fprintf(stderr, "lumo_bench_playlist: the station never counted the listener\n");
        return 2;
    }
    run(2000);
    player.stop();
    run(3000);
    const int listenersAfterStop = station.listeners(mount);
    const int openAfterStop = server.ask("open");

    // 2. A playlist naming itself: requests and CPU while set and after a stop.
    auto window = [&](double *requestsPerSecond, double *cores) {
        const int before = server.ask("requests /self.m3u");
        const double cpu = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        run(seconds * 1000);
        const double elapsed = clock.nsecsElapsed() / 1e9;
        *requestsPerSecond = (server.ask("requests /self.m3u") - before) / elapsed;
        *cores = (cpuSeconds() - cpu) / elapsed;
    };
    player.setUrl(server.url("/self.m3u"));
    player.play();
    double playingRate = 0, playingCpu = 0, stoppedRate = 0, stoppedCpu = 0;
    window(&playingRate, &playingCpu);
    player.stop();
    window(&stoppedRate, &stoppedCpu);
    player.close();

    std::printf("playlist_listeners_after_stop=%d playlist_server_connections_after_stop=%d "
                "self_requests_per_s=%.1f self_cpu_cores=%.3f "
                "self_requests_per_s_after_stop=%.1f self_cpu_cores_after_stop=%.3f\n",
                listenersAfterStop, openAfterStop, playingRate, playingCpu, stoppedRate, stoppedCpu);
    return 0;
}
