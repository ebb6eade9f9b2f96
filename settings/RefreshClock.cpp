#include "RefreshClock.h"

#include <QDateTime>

namespace {
// Marks the clock busy for one scope. The handlers download synchronously and
// may open modal boxes, whose nested event loop lets the timer fire again; a
// tick that arrives then must not start a second fetch or load.
class BusyScope {
public:
    explicit BusyScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~BusyScope() { flag_ = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &flag_;
};

void run(const std::function<void()> &f)
{
    if (f)
        f();
}
} // namespace

RefreshClock::RefreshClock(Hooks hooks, bool &settingsReady)
    : hooks_(std::move(hooks)), settingsReady_(settingsReady)
{
}

void RefreshClock::tick()
{
    if (busy_)
        return;
    BusyScope scope(busy_);

    if (!(hooks_.noticeShowing && hooks_.noticeShowing()))
        run(hooks_.checkSchedule);

    const QDateTime now = hooks_.clock ? hooks_.clock->now() : QDateTime::currentDateTime();
    // Each text takes its new value before its handler runs; a change of the
    // system clock, backwards too, counts as a change.
    const QString minute = QString::number(now.time().minute());
    if (minute != minuteText_) {
        minuteText_ = minute;
        minuteChanged();
    }
    const QString hour = QString::number(now.time().hour());
    if (hour != hourText_) {
        hourText_ = hour;
        hourChanged();
    }
}

void RefreshClock::retryIfFailed()
{
    if (busy_)
        return;
    BusyScope scope(busy_);
    minuteChanged();
}

void RefreshClock::minuteChanged()
{
    if (settingsReady_)
        return;
    settingsReady_ = hooks_.download ? hooks_.download() : false;
    run(hooks_.loadSettings);
    run(hooks_.navigateGuide);
}

void RefreshClock::hourChanged()
{
    // Whatever the last fetch did: evict, fetch and load, each step going on
    // past a failure of the one before.
    run(hooks_.evict);
    settingsReady_ = hooks_.download ? hooks_.download() : false;
    run(hooks_.loadSettings);
}
