// LoadSettings, with LoadSchedule at its end as the program wires it, on
// arbitrary files. The missing-field question is answered by a bounded script
// from the input's tail and the update offer is accepted, so every path runs;
// besides the sanitizers' checks, nothing but a web address may reach the
// desktop's opener and the table has the size the load says.
#include "fuzz/FuzzInput.h"
#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"
#include "platform/ServerAddress.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PlayerState state;
    state.SettingsFile = fuzz::asFile(data, size);
    state.CurrentVersion = 1.0;
    fuzz::AnswerScript script(fuzz::scriptFromTail(data, size, 8));

    SettingsHooks hooks;
    hooks.reader = ReaderChannels{[](const QString &) {}, [&] { return script.next(); }};
    hooks.askUpdate = [] { return true; };
    hooks.openAddress = [](const QString &address) {
        if (ServerAddress(address, ServerAddressUse::WebPage).isEmpty())
            abort();
    };
    hooks.showNotice = [](const QString &) {};
    hooks.today = [] { return QDate(2026, 12, 14); };
    bool scheduleLoaded = false;
    hooks.loadSchedule = [&](qint16 count) {
        scheduleLoaded = true;
        const bool ok = LoadSchedule(state, count, hooks.reader);
        if (state.Schedule.size() != std::max<int>(count, 0))
            abort();
        return ok;
    };
    const bool complete = LoadSettings(state, hooks);
    if (complete && !scheduleLoaded)
        abort();
    return 0;
}
