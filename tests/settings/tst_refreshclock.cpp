// The 9-second settings clock with a hand-set clock: which ticks fetch, evict,
// load and point the guide pane, and that what comes while a fetch runs (a
// tick, a play request) runs after it, in order.
#include "platform/download/CurlDownloader.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SettingsText.h"
#include "settings/RefreshClock.h"
#include "tests/settings/QuietLoad.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The settings object with the real downloader against a loopback server; the
// script decides whether the server's next answer is the settings file or a
// 500. The handlers' steps are logged in order: "load" as each load ends.
struct Harness : SettingsView, NoticeOfTheDay, ProgrammeCheck {
    // Forwards to libcurl, noting each call and setting the server's answer first.
    struct ScriptedServer : Downloader {
        Harness &h;
        explicit ScriptedServer(Harness &harness) : h(harness) {}
        std::unique_ptr<Transfer> start(const QString &url, const QString &file, const Options &options) override
        {
            h.log << QStringLiteral("download");
            const bool good = !h.downloadResults.isEmpty() && h.downloadResults.takeFirst();
            LoopbackHttpServer::Reply reply;
            reply.status = good ? 200 : 500;
            reply.body = good ? testsupport::SettingsText().bytes() : QByteArray("down for maintenance");
            h.server.setReply("/settingLumo.txt", reply);
            return h.curl.start(url, file, options);
        }
        void evict(const QString &url) override
        {
            h.log << QStringLiteral("evict");
            h.curl.evict(url);
        }
        int removeLeftovers(const QString &file) override { return h.curl.removeLeftovers(file); }
    };

    LoopbackHttpServer &server;
    QTemporaryDir dir;
    QuietLoad quiet;
    FakeClock &clock = quiet.clock;
    CurlDownloader curl;
    ScriptedServer scripted{*this};
    RemoteSettings settings{quiet.services(scripted), *this, *this, server.url(QStringLiteral("/settingLumo.txt")),
                            dir.filePath(QStringLiteral("settingLumo.kk")), 1.0};
    bool noticeUp = false;
    QList<bool> downloadResults; // consumed in order; empty: fetches fail
    QStringList log;
    std::function<void()> duringLoad; // runs as the load ends, as input while it runs would

    explicit Harness(LoopbackHttpServer &s) : server(s)
    {
        QObject::connect(&settings, &RemoteSettings::Loaded, [this] {
            log << QStringLiteral("load");
            if (duringLoad)
                duringLoad();
        });
    }

    // Until no settings operation runs any more.
    bool settle() { return QTest::qWaitFor([this] { return !settings.busy(); }, 60000); }
    // One tick and the operations it started.
    bool tick(RefreshClock &c)
    {
        c.tick();
        return settle();
    }
    // The last fetch worked, or failed: a fetch that did, with nothing logged.
    bool lastFetch(bool ok)
    {
        downloadResults = {ok};
        settings.refresh({});
        const bool settled = settle();
        log.clear();
        return settled && settings.SettingsReady() == ok;
    }

    void setStatus(const QString &) override {}
    void navigateGuide(const QString &) override { log << QStringLiteral("navigate"); }
    void offer(const QString &, const QString &, const QDateTime &, const QDate &) override {}
    bool NoticeShowing() const override { return noticeUp; }
    void CheckSchedule(const StationSettings &, const QDateTime &) override { log << QStringLiteral("check"); }
};

QDateTime at(int h, int m, int s) { return QDateTime(QDate(2026, 12, 14), QTime(h, m, s)); }

} // namespace

class TstRefreshClock : public QObject {
    Q_OBJECT
    LoopbackHttpServer server_;
private slots:
    void initTestCase() { QVERIFY2(server_.start(), qPrintable(server_.errorString())); }
    void firstTick_data();
    void firstTick();
    void retriesEachMinuteWhileFailing();
    void minuteBeforeHour();
    void noProgrammeCheckWhileNoticeShowing();
    void clockSetBackCountsAsChange();
    void inputDuringFetchRunsAfterIt();
    void playRetry();
    void cancelDuringFetch();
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
    Harness t(server_);
    t.clock.set(at(10, 20, 9));
    QVERIFY(t.lastFetch(startupOk));
    t.downloadResults = {true, true};
    RefreshClock c(t.clock, t.settings, t);
    QCOMPARE(c.minuteText(), QString());
    QCOMPARE(c.hourText(), QString());
    QVERIFY(t.tick(c));
    QCOMPARE(t.log, expected);
    QCOMPARE(c.minuteText(), QStringLiteral("20"));
    QCOMPARE(c.hourText(), QStringLiteral("10"));
    QVERIFY(t.settings.SettingsReady());

    // The next tick in the same minute: only the programme check.
    t.log.clear();
    t.clock.advance(9);
    QVERIFY(t.tick(c));
    QCOMPARE(t.log, QStringList{"check"});
}

void TstRefreshClock::retriesEachMinuteWhileFailing()
{
    // The 11:00 fetch fails; retries follow at each minute change until one
    // works, then nothing until the next hour.
    Harness t(server_);
    t.clock.set(at(10, 58, 30));
    QVERIFY(t.lastFetch(true));
    t.downloadResults = {true};
    RefreshClock c(t.clock, t.settings, t);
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
        QVERIFY(t.tick(c));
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
    Harness t(server_);
    t.clock.set(at(10, 59, 55));
    QVERIFY(t.lastFetch(true));
    t.downloadResults = {false};
    RefreshClock c(t.clock, t.settings, t);
    QVERIFY(t.tick(c)); // first tick: hour fetch, which fails
    QVERIFY(!t.settings.SettingsReady());
    t.log.clear();
    t.downloadResults = {false, true};
    t.clock.advance(9); // 11:00:04: minute and hour change in one tick
    QVERIFY(t.tick(c));
    QCOMPARE(t.log, (QStringList{"check", "download", "load", "navigate", "evict", "download", "load"}));
    QVERIFY(t.settings.SettingsReady());
}

void TstRefreshClock::noProgrammeCheckWhileNoticeShowing()
{
    Harness t(server_);
    t.clock.set(at(10, 20, 9));
    t.noticeUp = true;
    RefreshClock c(t.clock, t.settings, t);
    QVERIFY(t.tick(c));
    // Still writes the texts and still fetches.
    QCOMPARE(t.log, (QStringList{"download", "load", "navigate", "evict", "download", "load"}));
    t.log.clear();
    t.noticeUp = false;
    t.clock.advance(9);
    QVERIFY(t.tick(c));
    QCOMPARE(t.log.first(), QStringLiteral("check"));
}

void TstRefreshClock::clockSetBackCountsAsChange()
{
    Harness t(server_);
    t.clock.set(at(10, 20, 9));
    QVERIFY(t.lastFetch(true));
    t.downloadResults = {true, true};
    RefreshClock c(t.clock, t.settings, t);
    QVERIFY(t.tick(c));
    t.log.clear();
    t.clock.set(at(9, 20, 9)); // an hour back: same minute, other hour
    QVERIFY(t.tick(c));
    QCOMPARE(t.log, (QStringList{"check", "evict", "download", "load"}));
    QCOMPARE(c.hourText(), QStringLiteral("9"));
}

void TstRefreshClock::inputDuringFetchRunsAfterIt()
{
    // While the tick's retry runs (the window answers meanwhile), the clock
    // ticks twice an hour later and a play request comes: the tick's own
    // steps finish first (its hour fetch), then the later tick, once, then the
    // play request, which finds the settings in and fetches nothing.
    Harness t(server_);
    t.clock.set(at(10, 59, 55));
    t.downloadResults = {true, true, true};
    RefreshClock c(t.clock, t.settings, t);
    bool busyInside = false;
    bool once = false;
    t.duringLoad = [&] {
        if (std::exchange(once, true))
            return;
        busyInside = t.settings.busy();
        t.clock.advance(3600);
        c.tick();
        c.tick();
        t.settings.retryIfFailed([&] { t.log << QStringLiteral("play"); });
    };
    c.tick();
    QVERIFY(t.settle());
    QVERIFY(busyInside);
    QCOMPARE(t.log, (QStringList{"check", "download", "load", "navigate", "evict", "download", "load",
                                 "check", "evict", "download", "load", "play"}));
    QCOMPARE(c.hourText(), QStringLiteral("11"));
}

void TstRefreshClock::playRetry()
{
    Harness t(server_);
    QVERIFY(t.lastFetch(true));
    RefreshClock c(t.clock, t.settings, t);
    t.settings.retryIfFailed([&] { t.log << QStringLiteral("play"); });
    QCOMPARE(t.log, QStringList{"play"});
    QVERIFY(t.lastFetch(false));
    t.downloadResults = {true};
    t.settings.retryIfFailed([&] { t.log << QStringLiteral("play"); });
    QVERIFY(t.settle());
    QCOMPARE(t.log, (QStringList{"download", "load", "navigate", "play"}));
    QVERIFY(t.settings.SettingsReady());
    // The texts are the tick's alone.
    QCOMPARE(c.minuteText(), QString());
}

// The program ends while a fetch runs: the transfer ends, and neither the
// operation's next step nor what waited for it runs, then or later.
void TstRefreshClock::cancelDuringFetch()
{
    Harness t(server_);
    t.downloadResults = {true};
    QStringList ran;
    t.settings.retryIfFailed([&] { ran << QStringLiteral("play"); });
    t.settings.whenIdle([&] { ran << QStringLiteral("tick"); });
    QVERIFY(t.settings.busy());
    t.settings.cancel();
    QCoreApplication::processEvents();
    t.settings.whenIdle([&] { ran << QStringLiteral("later"); });
    QCoreApplication::processEvents();
    QCOMPARE(t.log, QStringList{"download"});
    QCOMPARE(ran, QStringList());
}

QTEST_GUILESS_MAIN(TstRefreshClock)
#include "tst_refreshclock.moc"
