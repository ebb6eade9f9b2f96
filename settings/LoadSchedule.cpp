#include "LoadSchedule.h"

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

} // namespace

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
