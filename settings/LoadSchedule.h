#pragma once
// The weekly programme table's part of a settings load: section nb of the
// local settings copy into a table.
#include "core/PlayerState.h"
#include "settings/ReadSetting.h"

#include <array>
#include <atomic>

// Rebuilds Schedule with count entries (none when count <= 0), reading
// n<i>name, n<i>nj, n<i>starttime, n<i>endtime, n<i>week of section nb
// through `reader`. False when a time or weekday failed to convert: the load
// ends there, the entries before keep their values, the rest stay empty, and
// the table keeps its full size. With `stop`, the reading gives up (false)
// soon after it turns true.
bool LoadSchedule(QVector<ScheduleEntry> &Schedule, qint16 count, SettingsReader &reader,
                  const std::atomic<bool> *stop = nullptr);

// The table's section, "nb".
const QString &ScheduleSection();
// The suffixes of a programme's keys, in the order the table is read.
const std::array<const char *, 5> &ProgrammeKeySuffixes();
// The key of programme i (from 1) with a suffix: n3name for 3 and "name".
QString ProgrammeKey(int i, const char *suffix);
