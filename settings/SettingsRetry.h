#pragma once
// What a play request needs of the settings: the retry of a failed fetch.

class SettingsRetry {
public:
    virtual ~SettingsRetry() = default;
    // When the last fetch failed: fetch, load and point the guide pane again;
    // otherwise nothing. Also nothing while another fetch or load is running.
    virtual void retryIfFailed() = 0;
};
