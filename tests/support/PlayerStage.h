#pragma once
// What a test of the real player program sets up around it, in one piece: a
// session bus of its own, a status notifier panel on it where asked, a live
// station on loopback, and the settings server, serving settings that name
// the station's two channels. The desktop is the test's own (X11 with or
// without a tray, Wayland). Check ok(), and errorString() when it is false.
//
//     PlayerStage stage({.panel = true});
//     QVERIFY2(stage.ok(), qPrintable(stage.errorString()));
//     QVERIFY(stage.serve(stage.stationSettings().with("softvol", "2")));
//     PlayerProcess player({desktop.environment(), stage.settings.host(), stage.bus.address()});
#include "tests/support/IcecastStation.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SettingsText.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/StatusNotifierHost.h"

#include <QString>
#include <memory>

namespace testsupport {

class PlayerStage {
public:
    struct Parts {
        bool panel = false;  // a status notifier panel on the bus
        bool station = true; // the live station (a test that plays nothing leaves it out)
    };
    explicit PlayerStage(Parts parts);
    PlayerStage() : PlayerStage(Parts{}) {}
    PlayerStage(const PlayerStage &) = delete;
    PlayerStage &operator=(const PlayerStage &) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString errorString() const { return error_; }

    // The default settings with the station's two channels (when it is there).
    SettingsText stationSettings() const;
    // Serves `text` as the settings file.
    bool serve(const SettingsText &text) const;

    PrivateSessionBus bus;
    std::unique_ptr<StatusNotifierHost> panel; // with Parts::panel
    std::unique_ptr<IcecastStation> station;   // with Parts::station
    StaticWebServer settings;

private:
    QString error_;
};

} // namespace testsupport
