#pragma once
// The weekly programme table's part of a settings load: section nb of the
// local settings copy into PlayerState.Schedule.
#include "core/PlayerState.h"
#include "settings/ReadSetting.h"

// Rebuilds state.Schedule with count entries (none when count <= 0), reading
// n<i>name, n<i>nj, n<i>starttime, n<i>endtime, n<i>week of section nb from
// state.SettingsFile. False when a time or weekday failed to convert: the load
// ends there, the entries before keep their values, the rest stay empty, and the
// table keeps its full size.
bool LoadSchedule(PlayerState &state, qint16 count, ReaderChannels &io);
