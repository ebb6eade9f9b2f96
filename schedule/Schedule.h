#pragma once
// The station's weekly programme table (read by LoadSchedule beside the
// settings loader), checked at every tick of the refresh clock so that a programme
// that has just gone on air is announced once in the notice pop-up.
#include "core/PlayerState.h"
#include "settings/LoadSchedule.h"

#include <QDateTime>
#include <QString>
#include <functional>

// One check at time `now`: the first entry in table order that is on air today
// (Week counted from Sunday 0) with start <= time of day <= end, to the second,
// and is not the last one announced, gets announced: PopupAction becomes "play",
// then announce(text) loads and shows the pop-up, and LastScheduleIndex remembers
// the entry. At most one announcement per call.
void CheckSchedule(PlayerState &state, const QDateTime &now,
                   const std::function<void(const QString &)> &announce);

// The pop-up text for a programme that has started.
QString AnnouncementText(const QString &presenter, const QString &name);

// Sunday 0, Monday 1 .. Saturday 6.
int WeekdayFromSunday(const QDate &date);
