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

void CheckSchedule(PlayerState &state, const QDateTime &now,
                   const std::function<void(const QString &)> &announce)
{
    // The count is taken once; a table shorter than the count (never produced
    // by LoadSchedule, but the two fields are written separately) is not overrun.
    const int count = std::min<qsizetype>(std::max<int>(state.ScheduleCount, 0), state.Schedule.size());
    const int today = WeekdayFromSunday(now.date());
    const int t = SecondOfDay(now.time());
    for (int i = 1; i <= count; ++i) {
        const ScheduleEntry &entry = state.Schedule.at(i - 1);
        if (entry.Week != today)
            continue;
        const int s = SecondOfDay(entry.StartTime.time());
        const int e = SecondOfDay(entry.EndTime.time());
        if (s <= t && t <= e && i != state.LastScheduleIndex) {
            const QString text = AnnouncementText(entry.Presenter, entry.ProgrammeName);
            state.PopupAction = QStringLiteral("play");
            if (announce)
                announce(text);
            state.LastScheduleIndex = static_cast<qint16>(i);
            return;
        }
    }
}
