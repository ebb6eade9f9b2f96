#include "Schedule.h"

#include "Conversions.h"

#include <algorithm>

namespace {

const QString &ScheduleSection()
{
    static const QString section = QStringLiteral("nb");
    return section;
}

QString ProgrammeKey(int i, const char *suffix)
{
    return QLatin1Char('n') + QString::number(i) + QLatin1String(suffix);
}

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

bool LoadSchedule(PlayerState &state, qint16 count, const ReaderChannels &io)
{
    state.Schedule = QVector<ScheduleEntry>(std::max<int>(count, 0));
    const QString &file = state.SettingsFile;
    for (int i = 1; i <= count; ++i) {
        // Each value is stored as soon as it is read, so a failure further on
        // leaves this entry half filled, as the table was read.
        ScheduleEntry &entry = state.Schedule[i - 1];
        entry.ProgrammeName = ReadSetting(file, ScheduleSection(), ProgrammeKey(i, "name"), io);
        entry.Presenter = ReadSetting(file, ScheduleSection(), ProgrammeKey(i, "nj"), io);

        const auto start = ToDate(ReadSetting(file, ScheduleSection(), ProgrammeKey(i, "starttime"), io));
        if (!start)
            return false;
        entry.StartTime = *start;

        const auto end = ToDate(ReadSetting(file, ScheduleSection(), ProgrammeKey(i, "endtime"), io));
        if (!end)
            return false;
        entry.EndTime = *end;

        const auto week = ToInt16(ReadSetting(file, ScheduleSection(), ProgrammeKey(i, "week"), io));
        if (!week)
            return false;
        entry.Week = *week;
    }
    return true;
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
