/*
 * Holds one moment, which now() returns unchanged until set() replaces it or advance() adds
 * seconds, negative ones moving it back.
 */
#pragma once
// A clock the test sets by hand.
#include "platform/desktop/Clock.h"

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime t = QDateTime(QDate(2026, 12, 14), QTime(8, 0))) : now_(t) {}
    QDateTime now() const override { return now_; }
    void set(const QDateTime &t) { now_ = t; }
    void advance(qint64 secs) { now_ = now_.addSecs(secs); }

private:
    QDateTime now_;
};
