#pragma once
// The 9-second clock's tick (Timerini) with the minute and hour handlers: the
// programme check, a retry of a failed settings fetch at each minute change,
// and a fresh fetch past any cache at each hour change.
#include "platform/desktop/Clock.h"
#include "settings/RemoteSettings.h"

#include <QString>

// The programme table's side of a tick: the notice and programme state's owner.
class ProgrammeCheck {
public:
    virtual ~ProgrammeCheck() = default;
    virtual bool NoticeShowing() const = 0;
    // CheckSchedule of the station's table at the clock's time `now`.
    virtual void CheckSchedule(const StationSettings &station, const QDateTime &now) = 0;
};

class RefreshClock {
public:
    RefreshClock(const Clock &clock, RemoteSettings &settings, ProgrammeCheck &programmes);

    // One Timerini tick. While a settings operation runs, the tick waits for
    // it and runs right after; further ticks meanwhile are that same tick.
    void tick();

    QString minuteText() const { return minuteText_; } // the minute of the last tick, as written
    QString hourText() const { return hourText_; }     // the hour of the last tick, as written

private:
    void run();

    const Clock &clock_;
    RemoteSettings &settings_;
    ProgrammeCheck &programmes_;
    QString minuteText_;
    QString hourText_;
    bool waiting_ = false;
};
