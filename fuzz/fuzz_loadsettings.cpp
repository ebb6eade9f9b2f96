// LoadSettings, with LoadSchedule at its end as the program wires it, on
// arbitrary files. The missing-field question is answered by a bounded script
// from the input's tail and the update offer is accepted, so every path runs;
// besides the sanitizers' checks, nothing but a web address may reach the
// desktop's opener, the table has the size the load says, and a file that
// IsSettingsFile takes never makes the load ask or show a status text.
#include "fuzz/FuzzInput.h"
#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"
#include "settings/SettingsCheck.h"
#include "platform/download/ServerAddress.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The load as the program wires it, with the person's answers scripted.
class Hooks final : public SettingsHooks {
public:
    Hooks(PlayerState &state, fuzz::AnswerScript &script) : state_(state), script_(script) {}
    bool scheduleLoaded = false;
    int statuses = 0;

    void setStatus(const QString &) override { ++statuses; }
    MsgAnswer askMissingField() override { return script_.next(); }
    bool askUpdate() override { return true; }
    void openAddress(const QString &address) override
    {
        if (ServerAddress(address, ServerAddressUse::WebPage).isEmpty())
            abort();
    }
    void showNotice(const QString &) override {}
    QDate today() const override { return QDate(2026, 12, 14); }
    bool loadSchedule(qint16 count) override
    {
        scheduleLoaded = true;
        const bool ok = LoadSchedule(state_, count, *this);
        if (state_.Schedule.size() != std::max<int>(count, 0))
            abort();
        return ok;
    }

private:
    PlayerState &state_;
    fuzz::AnswerScript &script_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PlayerState state;
    state.SettingsFile = fuzz::asFile(data, size);
    state.CurrentVersion = 1.0;
    fuzz::AnswerScript script(fuzz::scriptFromTail(data, size, 8));

    const bool settingsFile = IsSettingsFile(state.SettingsFile);
    Hooks hooks(state, script);
    const bool complete = LoadSettings(state, hooks);
    if (complete && !hooks.scheduleLoaded)
        abort();
    if (settingsFile && (script.asked() > 0 || hooks.statuses > 0))
        abort();
    return 0;
}
