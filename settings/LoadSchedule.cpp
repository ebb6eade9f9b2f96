/*
 * Fills the programme table from numbered keys, five for each programme, read one after another
 * through a single reader. Names and presenters are stored as they come; times and weekdays go
 * through ToDate and ToInt16, and the first that fails ends the load.
 */
#include "settings/LoadSchedule.h"

#include "settings/Conversions.h"

#include <algorithm>

const QString &ScheduleSection()
{
    static const QString section = QStringLiteral("nb");
    return section;
}

const std::array<const char *, 5> &ProgrammeKeySuffixes()
{
    static const std::array<const char *, 5> suffixes{"name", "nj", "starttime", "endtime", "week"};
    return suffixes;
}

QString ProgrammeKey(int i, const char *suffix)
{
    return QLatin1Char('n') + QString::number(i) + QLatin1String(suffix);
}

bool LoadSchedule(QVector<ScheduleEntry> &Schedule, qint16 count, SettingsReader &reader,
                  const std::atomic<bool> *stop)
{
    // Looked at every this many programmes.
    constexpr int PollEvery = 256;
    // Replacing the table before the first read means an early return cannot leave entries of the
    // previous table behind.
    Schedule = QVector<ScheduleEntry>(std::max<int>(count, 0));
    const auto read = [&](int i, const char *suffix) { return reader.read(ScheduleSection(), ProgrammeKey(i, suffix)); };
    for (int i = 1; i <= count; ++i) {
        // First looked at when i is 256, so a shorter table is read through whatever the flag
        // says.
        if (stop && i % PollEvery == 0 && stop->load(std::memory_order_relaxed))
            return false;
        // Each value is stored as soon as it is read, so a failure further on
        // leaves this entry half filled, as the table was read.
        ScheduleEntry &entry = Schedule[i - 1];
        entry.ProgrammeName = read(i, "name");
        entry.Presenter = read(i, "nj");

        const auto start = ToDate(read(i, "starttime"));
        if (!start)
            return false;
        // CheckSchedule compares only the time of day, so the date stored with it has no effect
        // there.
        entry.StartTime = *start;

        const auto end = ToDate(read(i, "endtime"));
        if (!end)
            return false;
        entry.EndTime = *end;

        const auto week = ToInt16(read(i, "week"));
        if (!week)
            return false;
        entry.Week = *week;
    }
    return true;
}
