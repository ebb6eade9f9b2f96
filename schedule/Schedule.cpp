#include "schedule/Schedule.h"

#include <algorithm>

namespace {

// Seconds since midnight; milliseconds do not count, the table is kept to the second.
int SecondOfDay(const QTime &t)
{
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : 0;
}

} // namespace

int WeekdayFromSunday(const QDate &date)
{
    return date.dayOfWeek() % 7; // Qt counts Monday 1 .. Sunday 7
}

QString AnnouncementText(const QString &presenter, const QString &name)
{
    return QStringLiteral("由  ") + presenter + QStringLiteral("  为您主持的 ") + name
         + QStringLiteral(" 节目已经开始了，快快去收听吧！");
}

int CheckSchedule(const StationSettings &station, qint16 LastScheduleIndex, const QDateTime &now)
{
    // The count is taken once; a table shorter than the count (never left by
    // a load, but the two are written at different steps of one) is not overrun.
    const int count = std::min<qsizetype>(std::max<int>(station.ScheduleCount, 0), station.Schedule.size());
    const int today = WeekdayFromSunday(now.date());
    const int t = SecondOfDay(now.time());
    for (int i = 1; i <= count; ++i) {
        const ScheduleEntry &entry = station.Schedule.at(i - 1);
        if (entry.Week != today)
            continue;
        const int s = SecondOfDay(entry.StartTime.time());
        const int e = SecondOfDay(entry.EndTime.time());
        if (s <= t && t <= e && i != LastScheduleIndex)
            return i;
    }
    return 0;
}
