#pragma once
// The station's weekly programme table (read by LoadSchedule beside the
// settings loader), checked at every tick of the refresh clock so that a
// programme that has just gone on air is announced once in the notice pop-up.
#include "core/PlayerState.h"

#include <QDateTime>
#include <QString>

// One check at time `now`: the number (from 1) of the first entry in table
// order that is on air today (Week counted from Sunday 0) with start <= time
// of day <= end, to the second, and is not LastScheduleIndex, the one
// announced last; 0 when none is. ScheduleCount is taken once.
int CheckSchedule(const StationSettings &station, qint16 LastScheduleIndex, const QDateTime &now);

// The pop-up text for a programme that has started.
QString AnnouncementText(const QString &presenter, const QString &name);

// Sunday 0, Monday 1 .. Saturday 6.
int WeekdayFromSunday(const QDate &date);
