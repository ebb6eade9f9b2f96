// Time to judge and to load the settings copy: the check a downloaded file
// passes before it replaces the copy (IsSettingsFile) and the whole load
// (LoadSettings, which ends with LoadSchedule), for files written as the
// station writes them (GBK, CR LF) with 1,000 to 32,767 programmes, each
// programme with its name and nj keys or without them (every one of those a
// missing key: the check refuses the file, the load asks about each, answered
// with Abort). Run by hand:
//
//   lumo_bench_settings_load [COUNT...] [--max-seconds S]
//
// Each figure is the best of three runs, wall time and the thread's CPU time;
// a figure whose first run takes longer than the bound (default 60 s) is
// reported as such and not measured at the larger sizes. Last, for the
// largest file of each shape: how long the check takes to return once it is
// told to stop (the program quitting during it).
//
//   lumo_bench_settings_load --refresh [COUNT...]
//
// measures instead what the user feels of a whole settings operation (the
// hourly refresh: the download from a loopback server, the check, the load):
// the longest time the program's event loop went without turning while it
// ran, seen by a 5 ms timer, for a settings file with COUNT programmes
// (default 32,767); the worst and the best of five operations.
#include "platform/download/CurlDownloader.h"
#include "settings/RemoteSettings.h"
#include "settings/SettingsCheck.h"
#include "tests/settings/QuietLoad.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SettingsText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <thread>

namespace {

using testsupport::SettingsText;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

struct Time {
    double wall = 0; // seconds
    double cpu = 0;
};

template<typename F>
Time Measure(F &&f)
{
    QElapsedTimer t;
    const double cpu = CpuSeconds();
    t.start();
    f();
    return {t.nsecsElapsed() / 1e9, CpuSeconds() - cpu};
}

// A file whose programmes lack their name keys is no settings file: the load
// would have to ask about them.
void Check(const QString &path, SettingsText::Names names)
{
    if (IsSettingsFile(path) != (names == SettingsText::Names::With))
        qFatal("the check judged %s wrongly", qPrintable(path));
}

// The whole load on this thread, every question answered with Abort.
void Load(const QString &path, int count, SettingsText::Names names)
{
    StationSettings station;
    QuietLoad quiet;
    if (!SettingsLoad(quiet.services(), path, 1.0).LoadSettings(station) || station.Schedule.size() != count)
        qFatal("the settings did not load");
    if (quiet.asked() != (names == SettingsText::Names::With ? 0 : 2 * count))
        qFatal("the load asked %d questions", quiet.asked());
}

// The check with a way to stop it; where it has none it runs to its end.
template<typename Flag>
void CheckUntil(const QString &path, const Flag *cancel)
{
    if constexpr (requires { IsSettingsFile(path, cancel); })
        IsSettingsFile(path, cancel);
    else
        IsSettingsFile(path);
}

// How long the check runs on once told to stop, `after` into it.
double StopLatency(const QString &path, double after)
{
    std::atomic<bool> cancel{false};
    QElapsedTimer sinceStop;
    std::thread check([&] { CheckUntil(path, &cancel); });
    std::this_thread::sleep_for(std::chrono::duration<double>(after));
    cancel = true;
    sinceStop.start();
    check.join();
    return sinceStop.nsecsElapsed() / 1e9;
}

QString Ms(const Time &t)
{
    return QStringLiteral("%1 (%2)").arg(t.wall * 1000, 9, 'f', 1).arg(t.cpu * 1000, 9, 'f', 1);
}

// The longest the event loop stood still during one refresh, in ms.
double LongestStandstill(RemoteSettings &settings)
{
    QElapsedTimer sinceLast;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(5);
    QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, sinceLast.nsecsElapsed()); sinceLast.restart(); });
    bool ended = false;
    sinceLast.start();
    beat.start();
    settings.refresh([&] { ended = true; });
    while (!ended)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longest = std::max(longest, sinceLast.nsecsElapsed());
    return longest / 1e6;
}

int Refresh(const QList<int> &counts)
{
    LoopbackHttpServer server;
    if (!server.start())
        qFatal("no loopback server: %s", qPrintable(server.errorString()));
    QTemporaryDir dir;
    QTextStream out(stdout);
    out << "programmes  longest standstill of a refresh, ms: worst  best  (5 runs)\n";
    for (const int count : counts) {
        server.setReply("/settingLumo.txt", LoopbackHttpServer::Reply::of(200, SettingsText().withProgrammes(count).bytes()));
        // The settings path as the program wires it, with no one at the windows.
        CurlDownloader curl;
        QuietLoad quiet;
        RemoteSettings settings(quiet.services(curl), quiet.window, quiet.window,
                                server.url(QStringLiteral("/settingLumo.txt")),
                                dir.filePath(QStringLiteral("settingLumo.kk")), 1.0);
        double worst = 0, best = 1e9;
        for (int i = 0; i < 5; ++i) {
            const double ms = LongestStandstill(settings);
            if (!settings.SettingsReady() || settings.Station().Schedule.size() != count)
                qFatal("the refresh did not load the settings");
            worst = std::max(worst, ms);
            best = std::min(best, ms);
        }
        out << QStringLiteral("%1  %2  %3\n").arg(count, 10).arg(worst, 8, 'f', 1).arg(best, 8, 'f', 1);
        out.flush();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--refresh"))) {
        QList<int> counts;
        for (const QString &arg : app.arguments().mid(1))
            if (arg != QLatin1String("--refresh"))
                counts << arg.toInt();
        return Refresh(counts.isEmpty() ? QList<int>{32767} : counts);
    }
    QList<int> counts;
    double maxSeconds = 60;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--max-seconds") && i + 1 < args.size())
            maxSeconds = args[++i].toDouble();
        else
            counts << args[i].toInt();
    }
    if (counts.isEmpty())
        counts = {1000, 4000, 32767};

    QTemporaryDir dir;
    QTextStream out(stdout);
    out << "programmes  names      bytes      check, ms (CPU)        load, ms (CPU)   best of 3\n";
    for (const SettingsText::Names names : {SettingsText::Names::With, SettingsText::Names::Without}) {
        const QString shape = names == SettingsText::Names::With ? QStringLiteral("with") : QStringLiteral("without");
        bool checkOver = false, loadOver = false;
        QString largest;
        Time largestCheck;
        for (const int count : counts) {
            const QString path = dir.filePath(QStringLiteral("settingLumo-%1-%2.kk").arg(shape).arg(count));
            const QByteArray bytes = SettingsText().withProgrammes(count, names).bytes();
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
            f.close();

            const auto best = [&](bool &over, auto &&run) {
                if (over)
                    return QStringLiteral("%1").arg(QStringLiteral("-"), 21);
                Time b = Measure(run);
                if (b.wall > maxSeconds) {
                    over = true;
                    return QStringLiteral("%1").arg(QStringLiteral("> %1 s").arg(maxSeconds), 21);
                }
                for (int i = 1; i < 3; ++i) {
                    const Time t = Measure(run);
                    b.wall = std::min(b.wall, t.wall);
                    b.cpu = std::min(b.cpu, t.cpu);
                }
                if (&over == &checkOver) {
                    largest = path;
                    largestCheck = b;
                }
                return Ms(b);
            };
            const QString check = best(checkOver, [&] { Check(path, names); });
            const QString load = best(loadOver, [&] { Load(path, count, names); });
            out << QStringLiteral("%1  %2  %3  %4  %5\n").arg(count, 10).arg(shape, 7).arg(bytes.size(), 9).arg(check, 21).arg(load, 21);
            out.flush();
        }
        if (!largest.isEmpty()) {
            // Told to stop a third, and two thirds, of the way through.
            double worst = 0;
            for (const double part : {1.0 / 3, 2.0 / 3})
                worst = std::max(worst, StopLatency(largest, largestCheck.wall * part));
            out << QStringLiteral("  check of %1 told to stop: returned within %2 ms\n")
                       .arg(QFileInfo(largest).fileName())
                       .arg(worst * 1000, 0, 'f', 1);
            out.flush();
        }
    }
    return 0;
}
