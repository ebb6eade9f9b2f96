#pragma once
// What a play request needs of the settings: the station's addresses as the
// last load left them, and to wait for a settings operation under way, with a
// retry of a failed fetch.
#include "core/PlayerState.h"

#include <functional>

class SettingsSource {
public:
    virtual ~SettingsSource() = default;
    // The station's settings as the last load left them.
    virtual const StationSettings &Station() const = 0;
    // Runs `then` once no settings operation is running; when the last fetch
    // had failed, first fetches, loads and points the guide pane again. So
    // `then` sees the settings as a request made at that moment would.
    virtual void retryIfFailed(std::function<void()> then) = 0;
};
