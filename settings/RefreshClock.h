#pragma once
// The 9-second clock's tick (Timerini) with the minute and hour handlers: the
// programme check, a retry of a failed settings fetch at each minute change,
// and a fresh fetch past any cache at each hour change.
#include "Clock.h"

#include <QString>
#include <functional>

class RefreshClock {
public:
    struct Hooks {
        const Clock *clock;
        std::function<bool()> noticeShowing;
        std::function<void()> checkSchedule;     // CheckSchedule; may be empty
        std::function<bool()> download;          // Downloadini(SettingsUrl, settings file) -> result
        std::function<void()> evict;             // cache eviction of SettingsUrl
        std::function<void()> loadSettings;      // LoadSettings
        std::function<void()> navigateGuide;     // WebBrowser1.Navigate(GuidePageUrl)
    };
    RefreshClock(Hooks hooks, bool &settingsReady);

    void tick();                 // one Timerini tick
    // The minute handler on its own: fetch, load and point the guide pane
    // again when the last fetch failed. The play handler makes the same retry.
    // Does nothing while a tick or another retry is running.
    void retryIfFailed();

    QString minuteText() const { return minuteText_; } // minutetxt
    QString hourText() const { return hourText_; }     // hourtxt
    bool busy() const { return busy_; } // true while a tick (with its handlers and any modal box) is running

private:
    void minuteChanged();
    void hourChanged();

    Hooks hooks_;
    bool &settingsReady_;
    QString minuteText_;
    QString hourText_;
    bool busy_ = false;
};
