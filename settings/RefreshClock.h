#pragma once
// The 9-second clock's tick (Timerini) with the minute and hour handlers: the
// programme check, a retry of a failed settings fetch at each minute change,
// and a fresh fetch past any cache at each hour change.
#include "platform/Clock.h"
#include "settings/RemoteSettings.h"

#include <QString>

// The programme table's side of a tick.
class ProgrammeCheck {
public:
    virtual ~ProgrammeCheck() = default;
    virtual bool noticeShowing() const = 0; // NoticeShowing
    virtual void checkSchedule() = 0;       // CheckSchedule at the clock's time
};

class RefreshClock {
public:
    RefreshClock(const Clock &clock, RemoteSettings &settings, ProgrammeCheck &programmes);

    // One Timerini tick. Does nothing while the settings' guard is held (a
    // fetch, a load or a tick with its modal boxes is running).
    void tick();

    QString minuteText() const { return minuteText_; } // minutetxt
    QString hourText() const { return hourText_; }     // hourtxt

private:
    const Clock &clock_;
    RemoteSettings &settings_;
    ProgrammeCheck &programmes_;
    QString minuteText_;
    QString hourText_;
};
