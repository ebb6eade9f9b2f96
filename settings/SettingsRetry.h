#pragma once
// What a play request needs of the settings: to wait for a settings operation
// under way, and for a retry of a failed fetch.
#include <functional>

class SettingsRetry {
public:
    virtual ~SettingsRetry() = default;
    // Runs `then` once no settings operation is running; when the last fetch
    // had failed, first fetches, loads and points the guide pane again. So
    // `then` sees the settings as a request made at that moment would.
    virtual void retryIfFailed(std::function<void()> then) = 0;
};
