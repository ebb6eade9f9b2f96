#include "settings/RefreshClock.h"

#include <QDateTime>

RefreshClock::RefreshClock(const Clock &clock, RemoteSettings &settings, ProgrammeCheck &programmes)
    : clock_(clock), settings_(settings), programmes_(programmes)
{
}

void RefreshClock::tick()
{
    if (waiting_)
        return;
    waiting_ = true;
    settings_.whenIdle([this] {
        waiting_ = false;
        run();
    });
}

void RefreshClock::run()
{
    const QDateTime now = clock_.now();
    if (!programmes_.NoticeShowing())
        programmes_.CheckSchedule(settings_.Station(), now);

    // Each text takes its new value before its handler runs; a change of the
    // system clock, backwards too, counts as a change. The minute's retry
    // runs before the hour's fetch.
    const QString hour = QString::number(now.time().hour());
    const auto hourHandler = [this, hour] {
        if (hour == hourText_)
            return;
        hourText_ = hour;
        settings_.refresh({});
    };
    const QString minute = QString::number(now.time().minute());
    if (minute != minuteText_) {
        minuteText_ = minute;
        settings_.retryIfFailed(hourHandler);
    } else {
        hourHandler();
    }
}
