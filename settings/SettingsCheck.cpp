#include "settings/SettingsCheck.h"

#include "settings/Conversions.h"
#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"
#include "settings/ReadSetting.h"

namespace {

// The programme table is looked at this many programmes at a time between
// looks at the cancel flag.
constexpr int PollEvery = 256;

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

} // namespace

bool IsSettingsFile(const QString &path, const std::atomic<bool> *cancel)
{
    SettingsCopy copy(path, cancel);
    if (!copy.readable() || copy.stopped() || !copy.inCodePage())
        return false;

    for (const LoadKey &key : LoadSettingsKeys())
        if (!copy.find(key.section, key.key).found())
            return false;

    // A num that is no number ends the load there, before any programme.
    const qint16 count = ToInt16(copy.find(ScheduleSection(), QStringLiteral("num")).value).value_or(0);
    for (int i = 1; i <= count; ++i) {
        if (i % PollEvery == 0 && cancelled(cancel))
            return false;
        for (const char *suffix : ProgrammeKeySuffixes())
            if (!copy.find(ScheduleSection(), ProgrammeKey(i, suffix)).found())
                return false;
    }
    return !copy.stopped() && !cancelled(cancel);
}
