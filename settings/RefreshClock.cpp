#include "settings/RefreshClock.h"

#include <QDateTime>

RefreshClock::RefreshClock(const Clock &clock, RemoteSettings &settings, ProgrammeCheck &programmes)
    : clock_(clock), settings_(settings), programmes_(programmes)
{
}

void RefreshClock::tick()
{
    // The handlers fetch, with events running while they wait, and may open
    // modal boxes: a tick that arrives meanwhile must not start a second
    // fetch or load, nor a programme check under the running one.
    const RemoteSettings::Hold hold(settings_);
    if (!hold)
        return;

    if (!programmes_.noticeShowing())
        programmes_.checkSchedule();

    const QDateTime now = clock_.now();
    // Each text takes its new value before its handler runs; a change of the
    // system clock, backwards too, counts as a change.
    const QString minute = QString::number(now.time().minute());
    if (minute != minuteText_) {
        minuteText_ = minute;
        settings_.retryIfFailed(hold);
    }
    const QString hour = QString::number(now.time().hour());
    if (hour != hourText_) {
        hourText_ = hour;
        settings_.refresh(hold);
    }
}
