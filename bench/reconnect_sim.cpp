// A station's whole audience against the player's habits, on a fake clock:
//
//   lumo_bench_reconnect [--listeners N] [--back-after S] [--seed N] [--csv FILE]
//
// 1. N listeners (default 10,000) lose the station in the same instant (its
//    stream server restarts) and it is back S seconds later (default 20).
//    Each listener waits as the player's own back-off (ReconnectBackoff, the
//    real code, with a seeded random source) says, and attempts again; an
//    attempt before the station is back fails at once (a refused port), one
//    after it plays. For comparison, the same audience with the fixed
//    schedule the player had before (0.5, 1, 2, 4, 8, 16, then 30 s). Printed:
//    the attempts per 100 ms window, the largest window before and after the
//    station's return, and how soon everybody plays again; --csv writes every
//    window of both schedules (bench/reconnect_plot.py draws them).
// 2. N listeners started at random moments of the day before: the settings
//    requests per second in the hour after, as the refresh clock makes them
//    (a request at the first 9-second tick after each full hour), and what the
//    hour costs the server in bytes with and without the 304 answer, for a
//    settings file as the station writes it (2 and 32,767 programmes).
#include "platform/media/ReconnectBackoff.h"
#include "tests/support/SettingsText.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <queue>
#include <random>
#include <vector>

namespace {

constexpr int WindowMs = 100;

struct Run {
    std::vector<int> windows;   // attempts per 100 ms since the drop
    std::vector<long> playedAt; // ms at which each listener played again
};

// `nextWait(listener)` is the wait after one more failure of that listener.
Run simulate(int listeners, long backMs, const std::function<int(int)> &nextWait)
{
    using Event = std::pair<long, int>; // (ms, listener)
    std::priority_queue<Event, std::vector<Event>, std::greater<>> queue;
    for (int i = 0; i < listeners; ++i)
        queue.push({nextWait(i), i});
    Run run;
    while (!queue.empty()) {
        const auto [at, who] = queue.top();
        queue.pop();
        const std::size_t window = std::size_t(at / WindowMs);
        if (run.windows.size() <= window)
            run.windows.resize(window + 1);
        ++run.windows[window];
        if (at >= backMs)
            run.playedAt.push_back(at);
        else
            queue.push({at + nextWait(who), who});
    }
    std::sort(run.playedAt.begin(), run.playedAt.end());
    return run;
}

int largest(const std::vector<int> &windows, std::size_t from, std::size_t to)
{
    int most = 0;
    for (std::size_t i = from; i < std::min(to, windows.size()); ++i)
        most = std::max(most, windows[i]);
    return most;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int listeners = 10000;
    long backS = 20;
    unsigned seed = 1;
    QString csv;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--listeners"))
            listeners = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--back-after"))
            backS = args[i + 1].toLong();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toUInt();
        else if (args[i] == QLatin1String("--csv"))
            csv = args[i + 1];
    }
    const long backMs = backS * 1000;

    // The player now: each listener's own back-off, all drawing from one
    // seeded source (as each player draws from its own).
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> part(0.0, 1.0);
    std::vector<ReconnectBackoff> backoffs;
    backoffs.reserve(std::size_t(listeners));
    for (int i = 0; i < listeners; ++i)
        backoffs.emplace_back([&] { return part(random); });
    const Run now = simulate(listeners, backMs, [&](int who) { return backoffs[std::size_t(who)].failed(); });

    // The player before: the same steps for everybody.
    constexpr int FixedMs[] = {500, 1000, 2000, 4000, 8000, 16000, 30000};
    std::vector<int> failures(std::size_t(listeners), 0);
    const Run before = simulate(listeners, backMs, [&](int who) {
        return FixedMs[std::min<int>(failures[std::size_t(who)]++, std::size(FixedMs) - 1)];
    });

    const std::size_t backWindow = std::size_t(backMs / WindowMs);
    const auto share = [&](int n) { return 100.0 * n / listeners; };
    std::printf("%d listeners dropped at 0 s, the station back at %ld s\n\n", listeners, backS);
    std::printf("| schedule | largest 100 ms window before the return | after it | windows above 5 %% | "
                "attempts in all | half play again | all play again |\n|---|---|---|---|---|---|---|\n");
    for (const auto &[name, run] : {std::pair<const char *, const Run &>{"fixed steps (before)", before},
                                    std::pair<const char *, const Run &>{"drawn below the steps (now)", now}}) {
        const int early = largest(run.windows, 0, backWindow);
        const int late = largest(run.windows, backWindow, run.windows.size());
        const long over = std::count_if(run.windows.begin(), run.windows.end(),
                                        [&](int n) { return n > listeners / 20; });
        long total = 0;
        for (const int n : run.windows)
            total += n;
        std::printf("| %s | %d (%.1f %%) | %d (%.1f %%) | %ld | %ld | %.1f s after the return | %.1f s after |\n",
                    name, early, share(early), late, share(late), over, total,
                    (run.playedAt[run.playedAt.size() / 2] - backMs) / 1000.0, (run.playedAt.back() - backMs) / 1000.0);
    }

    // Attempts per 100 ms, second by second: the busiest window of each second.
    std::printf("\n| second after the drop | busiest 100 ms, fixed steps | busiest 100 ms, drawn |\n|---|---|---|\n");
    const std::size_t seconds = std::max(before.windows.size(), now.windows.size()) / 10 + 1;
    for (std::size_t s = 0; s < seconds; ++s) {
        const int a = largest(before.windows, s * 10, s * 10 + 10);
        const int b = largest(now.windows, s * 10, s * 10 + 10);
        if (a || b)
            std::printf("| %zu–%zu | %d | %d |\n", s, s + 1, a, b);
    }

    if (!csv.isEmpty()) {
        QFile out(csv);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream text(&out);
            text << "window_ms,fixed,drawn\n";
            const std::size_t n = std::max(before.windows.size(), now.windows.size());
            for (std::size_t i = 0; i < n; ++i) {
                text << i * WindowMs << ',' << (i < before.windows.size() ? before.windows[i] : 0) << ','
                     << (i < now.windows.size() ? now.windows[i] : 0) << '\n';
            }
        }
    }

    // 2. The hourly settings requests: each player ticks every 9 s from its
    // start, and fetches at the first tick after each full hour.
    std::uniform_int_distribution<long> startMs(0, 24L * 3600 * 1000 - 1);
    std::map<long, int> perSecond; // second of the hour after, requests
    const long hourMs = 24L * 3600 * 1000; // the full hour after that day
    for (int i = 0; i < listeners; ++i) {
        const long start = startMs(random);
        const long ticks = (hourMs - start + 8999) / 9000; // the first tick at or after the hour
        ++perSecond[(start + ticks * 9000 - hourMs) / 1000];
    }
    int peak = 0;
    for (const auto &[second, n] : perSecond)
        peak = std::max(peak, n);
    const long long small = testsupport::SettingsText().bytes().size();
    const long long large = testsupport::SettingsText().withProgrammes(32767).bytes().size();
    std::printf("\nSettings: %d listeners started at random moments of the day before; the hour after:\n", listeners);
    std::printf("| second after the full hour | requests |\n|---|---|\n");
    for (const auto &[second, n] : perSecond)
        std::printf("| %ld–%ld | %d |\n", second, second + 1, n);
    std::printf("\npeak %d requests/s, all %d within %zu s; the rest of the hour none.\n", peak, listeners,
                perSecond.size());
    std::printf("bytes of bodies per hour: %lld (file of %lld bytes, 2 programmes) or %lld (%lld bytes, 32,767 "
                "programmes) when sent whole; 0 when unchanged (304)\n",
                small * listeners, small, large * listeners, large);
    return 0;
}
