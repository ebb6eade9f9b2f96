// The 9-second settings clock with a hand-set clock: which ticks fetch, evict,
// load and point the guide pane, and that a tick inside a tick does nothing.
#include "FakeClock.h"
#include "RefreshClock.h"

#include <QtTest>

namespace {

// Records the hooks' calls in order; the download answers from a script.
struct Harness {
    FakeClock clock;
    bool settingsReady = false;
    bool noticeShowing = false;
    QList<bool> downloadResults; // consumed in order; empty: fetches fail
    QStringList log;
    std::function<void()> duringLoad; // runs inside the load, as a modal box's event loop would

    RefreshClock::Hooks hooks()
    {
        RefreshClock::Hooks h;
        h.clock = &clock;
        h.noticeShowing = [this] { return noticeShowing; };
        h.checkSchedule = [this] { log << QStringLiteral("check"); };
        h.download = [this] {
            log << QStringLiteral("download");
            return downloadResults.isEmpty() ? false : downloadResults.takeFirst();
        };
        h.evict = [this] { log << QStringLiteral("evict"); };
        h.loadSettings = [this] {
            log << QStringLiteral("load");
            if (duringLoad)
                duringLoad();
        };
        h.navigateGuide = [this] { log << QStringLiteral("navigate"); };
        return h;
    }
};

QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 12, 14), QTime(h, m, s)); }

} // namespace

class TstRefreshClock : public QObject {
    Q_OBJECT
private slots:
    void firstTick_data();
    void firstTick();
    void retriesEachMinuteWhileFailing();
    void minuteBeforeHour();
    void noProgrammeCheckWhileNoticeShowing();
    void clockSetBackCountsAsChange();
    void tickInsideTickDoesNothing();
    void playRetry();
};

void TstRefreshClock::firstTick_data()
{
    QTest::addColumn<bool>("startupOk");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("start-up fetch worked: hour handler only")
        << true << QStringList{"check", "evict", "download", "load"};
    QTest::newRow("start-up fetch failed: retry, then the hour's fetch")
        << false << QStringList{"check", "download", "load", "navigate", "evict", "download", "load"};
}

void TstRefreshClock::firstTick()
{
    QFETCH(bool, startupOk);
    QFETCH(QStringList, expected);
    Harness t;
    t.clock.set(at(10, 20, 9));
    t.settingsReady = startupOk;
    t.downloadResults = {true, true};
    RefreshClock c(t.hooks(), t.settingsReady);
    QCOMPARE(c.minuteText(), QString());
    QCOMPARE(c.hourText(), QString());
    c.tick();
    QCOMPARE(t.log, expected);
    QCOMPARE(c.minuteText(), QStringLiteral("20"));
    QCOMPARE(c.hourText(), QStringLiteral("10"));
    QVERIFY(t.settingsReady);

    // The next tick in the same minute: only the programme check.
    t.log.clear();
    t.clock.advance(9);
    c.tick();
    QCOMPARE(t.log, QStringList{"check"});
}

void TstRefreshClock::retriesEachMinuteWhileFailing()
{
    // The 11:00 fetch fails; retries follow at each minute change until one
    // works, then nothing until the next hour.
    Harness t;
    t.clock.set(at(10, 58, 30));
    t.settingsReady = true;
    t.downloadResults = {true};
    RefreshClock c(t.hooks(), t.settingsReady);
    QStringList fetches; // "hh:mm hour" or "hh:mm retry"
    bool serverDown = false;
    for (int i = 0; i < 600 && t.clock.now() < at(12, 0, 30); ++i) {
        t.clock.advance(9);
        const QString now = t.clock.now().toString(QStringLiteral("hh:mm"));
        if (now == QStringLiteral("11:00") && !serverDown) {
            serverDown = true;
            t.downloadResults = {false, false, false, true}; // down for three fetches
        }
        t.log.clear();
        c.tick();
        QString what;
        if (t.log.contains(QStringLiteral("evict")))
            what = now + QStringLiteral(" hour");
        else if (t.log.contains(QStringLiteral("download")))
            what = now + QStringLiteral(" retry");
        if (t.log.contains(QStringLiteral("navigate")))
            what += QStringLiteral(" +guide");
        if (!what.isEmpty())
            fetches << what;
    }
    QCOMPARE(fetches, (QStringList{"10:58 hour", "11:00 hour", "11:01 retry +guide", "11:02 retry +guide",
                                   "11:03 retry +guide", "12:00 hour"}));
}

void TstRefreshClock::minuteBeforeHour()
{
    Harness t;
    t.clock.set(at(10, 59, 55));
    t.settingsReady = true;
    t.downloadResults = {false};
    RefreshClock c(t.hooks(), t.settingsReady);
    c.tick();               // first tick: hour fetch, which fails
    QVERIFY(!t.settingsReady);
    t.log.clear();
    t.downloadResults = {false, true};
    t.clock.advance(9); // 11:00:04: minute and hour change in one tick
    c.tick();
    QCOMPARE(t.log, (QStringList{"check", "download", "load", "navigate", "evict", "download", "load"}));
    QVERIFY(t.settingsReady);
}

void TstRefreshClock::noProgrammeCheckWhileNoticeShowing()
{
    Harness t;
    t.clock.set(at(10, 20, 9));
    t.settingsReady = false;
    t.noticeShowing = true;
    RefreshClock c(t.hooks(), t.settingsReady);
    c.tick();
    // Still writes the texts and still fetches.
    QCOMPARE(t.log, (QStringList{"download", "load", "navigate", "evict", "download", "load"}));
    t.log.clear();
    t.noticeShowing = false;
    t.clock.advance(9);
    c.tick();
    QCOMPARE(t.log.first(), QStringLiteral("check"));
}

void TstRefreshClock::clockSetBackCountsAsChange()
{
    Harness t;
    t.clock.set(at(10, 20, 9));
    t.settingsReady = true;
    t.downloadResults = {true, true};
    RefreshClock c(t.hooks(), t.settingsReady);
    c.tick();
    t.log.clear();
    t.clock.set(at(9, 20, 9)); // an hour back: same minute, other hour
    c.tick();
    QCOMPARE(t.log, (QStringList{"check", "evict", "download", "load"}));
    QCOMPARE(c.hourText(), QStringLiteral("9"));
}

void TstRefreshClock::tickInsideTickDoesNothing()
{
    // A modal box inside the load runs a nested event loop in which the timer
    // fires again, here a minute and an hour later: that tick must not fetch
    // or load a second time.
    Harness t;
    t.clock.set(at(10, 59, 55));
    t.settingsReady = false;
    RefreshClock c(t.hooks(), t.settingsReady);
    int nested = 0;
    bool busyInside = false;
    t.duringLoad = [&] {
        if (nested++ > 3)
            return; // bounds a faulty clock that would recurse
        busyInside = c.busy();
        t.clock.advance(3600);
        c.tick();
        c.retryIfFailed();
    };
    c.tick();
    QVERIFY(busyInside);
    QVERIFY(!c.busy());
    // The outer tick alone: retry, then the hour's fetch, each loading once.
    QCOMPARE(t.log, (QStringList{"check", "download", "load", "navigate", "evict", "download", "load"}));
    QCOMPARE(c.hourText(), QStringLiteral("10")); // read before the nested advance

    // The next real tick sees the new hour and fetches.
    t.duringLoad = nullptr;
    t.log.clear();
    c.tick();
    QVERIFY(t.log.contains(QStringLiteral("evict")));
}

void TstRefreshClock::playRetry()
{
    Harness t;
    t.settingsReady = true;
    RefreshClock c(t.hooks(), t.settingsReady);
    c.retryIfFailed();
    QCOMPARE(t.log, QStringList());
    t.settingsReady = false;
    t.downloadResults = {true};
    c.retryIfFailed();
    QCOMPARE(t.log, (QStringList{"download", "load", "navigate"}));
    QVERIFY(t.settingsReady);
    // The texts are the tick's alone.
    QCOMPARE(c.minuteText(), QString());
}

QTEST_GUILESS_MAIN(TstRefreshClock)
#include "tst_refreshclock.moc"
