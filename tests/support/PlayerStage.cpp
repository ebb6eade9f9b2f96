/*
 * Brings up the surroundings of a player test in order and stops at the first part that fails,
 * whose message makes ok() false. The bus is checked first because the panel connects to its
 * address. After a failure the later optional parts stay null.
 */
#include "tests/support/PlayerStage.h"

namespace testsupport {

PlayerStage::PlayerStage(Parts parts)
{
    if (!bus.ok()) {
        error_ = QStringLiteral("no private session bus: ") + bus.errorString();
        return;
    }
    if (parts.panel) {
        panel = std::make_unique<StatusNotifierHost>(bus.address());
        if (!panel->start()) {
            error_ = QStringLiteral("the status notifier panel did not start");
            return;
        }
    }
    if (parts.station) {
        station = std::make_unique<IcecastStation>();
        if (!station->ok()) {
            error_ = QStringLiteral("no station: ") + station->errorString();
            return;
        }
    }
    if (!settings.ok())
        error_ = QStringLiteral("no settings server: ") + settings.errorString();
}

SettingsText PlayerStage::stationSettings() const
{
    SettingsText text;
    // Without a station the default addresses stay in the text.
    if (station)
        text.with("mmstp", station->url(IcecastStation::FmMount)).with("mmswl", station->url(IcecastStation::NetMount));
    return text;
}

bool PlayerStage::serve(const SettingsText &text) const
{
    return settings.writeFile(QStringLiteral("settingLumo.txt"), text.bytes());
}

} // namespace testsupport
