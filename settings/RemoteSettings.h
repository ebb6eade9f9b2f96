#pragma once
// The station's settings as the program keeps them: where they come from, the
// local copy, the downloader, the result of the last fetch (SettingsReady) and
// the one guard that keeps a fetch or a load from starting under another. The
// start-up, the refresh clock and the play request all go through it.
//
// A transfer runs on a thread of its own while the handler that asked waits as
// it would under a modal box: the windows paint, the tray answers and timers
// fire, and the handler goes on with the transfer's result once it has ended.
#include "platform/Downloader.h"
#include "settings/LoadSettings.h"
#include "core/PlayerState.h"
#include "settings/SettingsRetry.h"

#include <QString>
#include <chrono>

// What the settings path shows and uses on the windows.
class SettingsView {
public:
    virtual ~SettingsView() = default;
    virtual void setStatus(const QString &text) = 0;   // Label5
    virtual SettingsHooks &loadHooks() = 0;            // boxes, notice and programme table for a load
    virtual void navigateGuide() = 0;                  // WebBrowser1.Navigate(GuidePageUrl)
};

// "http://host/settingLumo.txt", with the scheme this program was built for
// (http, or https when built so).
QString SettingsAddress(const QString &host);

class RemoteSettings final : public SettingsRetry {
public:
    // At start-up the tray icon waits for the first fetch; behind a dead or
    // dripping server it must not wait long.
    static constexpr std::chrono::milliseconds FirstFetchBound{2000};
    // Later fetches may take longer (the program answers meanwhile).
    static constexpr std::chrono::milliseconds LaterFetchBound{15000};

    // The guard, held by one handler for all its steps. A Hold made while
    // another is held holds nothing (false): the handler then does nothing,
    // as a tick arriving under a modal box does.
    class Hold {
    public:
        explicit Hold(RemoteSettings &s) : s_(s), held_(!s.busy_) { s_.busy_ = s_.busy_ || held_; }
        ~Hold() { if (held_) s_.busy_ = false; }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        explicit operator bool() const { return held_; }

    private:
        RemoteSettings &s_;
        bool held_;
    };

    RemoteSettings(PlayerState &state, Downloader &downloader, SettingsView &view, QString url, QString file);

    const QString &url() const { return url_; }   // SettingsUrl
    const QString &file() const { return file_; } // the local copy, SettingsFile
    bool busy() const { return busy_; }
    // The result of the last fetch; false until the first.
    bool SettingsReady = false;

    // Fetches strURL into strFile off this thread, waiting with events running,
    // and reports in the status line. Does not touch SettingsReady.
    bool Downloadini(const QString &strURL, const QString &strFile,
                     std::chrono::milliseconds bound = LaterFetchBound);

    // The steps of the handlers, for one that holds the guard.
    void fetchAtStart(const Hold &);  // leftovers of a killed transfer removed, first fetch (short bound)
    void fetch(const Hold &);         // SettingsReady = Downloadini(url, file)
    bool load(const Hold &);          // LoadSettings; false when a conversion ended it early
    void retryIfFailed(const Hold &); // when the last fetch failed: fetch, load, point the guide pane
    void refresh(const Hold &);       // evict, fetch, load, each going on past a failure

    // The play request's retry: does nothing while the guard is held.
    void retryIfFailed() override;

    // Tests shorten the bounds.
    void setBounds(std::chrono::milliseconds first, std::chrono::milliseconds later);

private:
    PlayerState &state_;
    Downloader &downloader_;
    SettingsView &view_;
    const QString url_;
    const QString file_;
    std::chrono::milliseconds firstBound_ = FirstFetchBound;
    std::chrono::milliseconds laterBound_ = LaterFetchBound;
    bool busy_ = false;
};
