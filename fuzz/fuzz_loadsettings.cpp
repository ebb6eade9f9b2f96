// The whole settings load (LoadSettings, the programme table at its end) as
// the program wires it, on arbitrary files. The missing-field question is
// answered by a bounded script from the input's tail and the update offer is
// accepted, so every path runs; besides the sanitizers' checks, nothing but a
// web address may reach the desktop's opener, the table has the size the load
// says, and a file that IsSettingsFile takes never makes the load ask or show
// a status text.
#include "fuzz/FuzzInput.h"
#include "platform/base/ServerAddress.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsLoad.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Everything a load reaches, with the person's answers scripted.
class Outside final : public SettingsView, public NoticeOfTheDay, public MessageBoxes, public AddressOpener,
                      public Clock {
public:
    explicit Outside(fuzz::AnswerScript &script) : script_(script) {}
    bool keysRead = false; // the load came past its keys to the notice of the day
    int statuses = 0;

    void setStatus(const QString &) override { ++statuses; }
    void navigateGuide(const QString &) override {}
    void offer(const QString &, const QString &, const QDateTime &, const QDate &) override { keysRead = true; }
    MsgAnswer ask(const QString &, const QString &, MsgButtons buttons, MsgIcon, QWidget *) override
    {
        return buttons == MsgButtons::AbortRetryIgnore ? script_.next() : MsgAnswer::OK;
    }
    void openTrusted(const QString &address) override
    {
        if (ServerAddress(address, ServerAddressUse::WebPage).isEmpty())
            abort();
    }
    QDateTime now() const override { return QDateTime(QDate(2026, 12, 14), QTime(10, 30)); }

private:
    fuzz::AnswerScript &script_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = fuzz::asFile(data, size);
    fuzz::AnswerScript script(fuzz::scriptFromTail(data, size, 8));

    const bool settingsFile = IsSettingsFile(file);
    Outside outside(script);
    StationSettings station;
    SettingsLoad load({outside, outside, outside, outside, outside}, file, 1.0);
    const bool complete = load.LoadSettings(station);
    if (complete && !outside.keysRead)
        abort();
    if (outside.keysRead && station.Schedule.size() != std::max<int>(station.ScheduleCount, 0))
        abort();
    if (settingsFile && (script.asked() > 0 || outside.statuses > 0))
        abort();
    return 0;
}
