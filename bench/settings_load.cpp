// Time to load the settings copy: the weekly table alone (LoadSchedule) and
// the whole start-up load (LoadSettings, which ends with LoadSchedule), for
// files with 100 to 32,767 programmes written as the station writes them (GBK,
// CR LF). Run by hand:
//
//   lumo_bench_settings_load [COUNT...] [--max-seconds S]
//
// Each size is loaded a few times and the best run is printed; a size whose
// first load takes longer than the bound (default 120 s) is reported as such
// and the larger sizes are skipped.
#include "settings/LoadSettings.h"
#include "settings/LoadSchedule.h"
#include "tests/support/SettingsText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>

namespace {

struct Run {
    double schedule = 0; // seconds
    double startup = 0;
    double startupCpu = 0; // CPU time of the whole load: the wall time less what other processes took
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// A load with every question given up on and nothing shown.
class QuietLoad final : public SettingsHooks {
public:
    explicit QuietLoad(PlayerState &state) : state_(state) {}
    void setStatus(const QString &) override {}
    MsgAnswer askMissingField() override { return MsgAnswer::Abort; }
    bool askUpdate() override { return false; }
    void openAddress(const QString &) override {}
    void showNotice(const QString &) override {}
    QDate today() const override { return QDate(2026, 12, 14); }
    bool loadSchedule(qint16 n) override { return LoadSchedule(state_, n, *this); }

private:
    PlayerState &state_;
};

Run LoadOnce(const QString &path, int count)
{
    Run r;
    {
        PlayerState state;
        state.SettingsFile = path;
        QElapsedTimer t;
        t.start();
        QuietLoad io(state);
        if (!LoadSchedule(state, qint16(count), io) || state.Schedule.size() != count)
            qFatal("the table did not load");
        r.schedule = t.nsecsElapsed() / 1e9;
    }
    {
        PlayerState state;
        state.SettingsFile = path;
        state.CurrentVersion = 1.0;
        QuietLoad hooks(state);
        QElapsedTimer t;
        const double cpu = CpuSeconds();
        t.start();
        if (!LoadSettings(state, hooks) || state.Schedule.size() != count)
            qFatal("the settings did not load");
        r.startup = t.nsecsElapsed() / 1e9;
        r.startupCpu = CpuSeconds() - cpu;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    double maxSeconds = 120;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--max-seconds") && i + 1 < args.size())
            maxSeconds = args[++i].toDouble();
        else
            counts << args[i].toInt();
    }
    if (counts.isEmpty())
        counts = {100, 1000, 3000, 32767};

    QTemporaryDir dir;
    QTextStream out(stdout);
    out << "programmes      bytes  LoadSchedule  LoadSettings+LoadSchedule  (same, CPU)   best of 5, ms\n";
    for (const int count : counts) {
        const QString path = dir.filePath(QStringLiteral("settingLumo%1.kk").arg(count));
        const QByteArray bytes = testsupport::SettingsText().withProgrammes(count).bytes();
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        f.close();

        Run best = LoadOnce(path, count);
        if (best.schedule + best.startup > maxSeconds) {
            out << QStringLiteral("%1  %2  %3 (over the %4 s bound; larger sizes skipped)\n")
                       .arg(count, 10).arg(bytes.size(), 9).arg(best.schedule * 1000, 12, 'f', 1).arg(maxSeconds);
            break;
        }
        for (int run = 1; run < 5; ++run) {
            const Run r = LoadOnce(path, count);
            best.schedule = std::min(best.schedule, r.schedule);
            best.startup = std::min(best.startup, r.startup);
            best.startupCpu = std::min(best.startupCpu, r.startupCpu);
        }
        out << QStringLiteral("%1  %2  %3  %4  %5\n")
                   .arg(count, 10).arg(bytes.size(), 9).arg(best.schedule * 1000, 12, 'f', 1)
                   .arg(best.startup * 1000, 25, 'f', 1).arg(best.startupCpu * 1000, 11, 'f', 1);
        out.flush();
    }
    return 0;
}
