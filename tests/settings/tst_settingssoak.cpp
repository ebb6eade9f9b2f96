// Soak: 48 simulated hours of the 9-second clock with its hourly refresh,
// against a real loopback server whose answers alternate between the settings
// file and failures, with a programme table that announces twice a day. After
// a warm-up the process's memory may grow by 1 MiB at most and its open files
// stay as they were. The clock is simulated; every fetch and load is real.
#include "platform/download/CurlDownloader.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "settings/RefreshClock.h"
#include "settings/RemoteSettings.h"
#include "schedule/NoticeBoard.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/SettingsText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using Reply = LoopbackHttpServer::Reply;

namespace {

// Two programmes a day, one in the morning and one in the evening, and a
// notice for the second day.
QByteArray settingsText()
{
    testsupport::SettingsText text;
    text.withProgrammes(14)
        .with("mmstp", "http://127.0.0.1/fm")
        .with("mmswl", "http://127.0.0.1/net")
        .with("url", "http://127.0.0.1/guide")
        .with("noticeurl", "play")
        .with("noticedate", "2026-12-15");
    for (int i = 1; i <= 14; ++i) {
        const QByteArray n = "n" + QByteArray::number(i);
        const bool morning = i % 2;
        text.with(n + "starttime", morning ? "08:00:00" : "20:00:00")
            .with(n + "endtime", morning ? "08:30:00" : "20:30:00")
            .with(n + "week", QString::number((i - 1) / 2));
    }
    return text.bytes();
}

long residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * sysconf(_SC_PAGESIZE);
}

int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

// The program's settings, notices and clock with no one at the windows: the
// real notice board, whose pop-up only counts what it is asked to show.
struct Player : SettingsView, NoticeWindow {
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(0, 0, 5))};
    ScriptedMessageBoxes boxes; // every question given up on, no update taken
    RecordingOpener opener;
    NoticeBoard notices{*this, opener};
    int announcements = 0;
    int noticesShown = 0;
    QString label5;

    void setStatus(const QString &text) override { label5 = text; }
    void navigateGuide(const QString &) override {}
    void show(const QString &text) override
    {
        if (text.startsWith(QStringLiteral("由  ")))
            ++announcements;
        else
            ++noticesShown;
        notices.popupClosed(); // closed at once
    }
};

} // namespace

class TestSettingsSoak : public QObject {
    Q_OBJECT
private slots:
    void fortyEightHours();
};

void TestSettingsSoak::fortyEightHours()
{
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const QByteArray good = settingsText();
    // The failures rotate through the kinds a server in trouble gives.
    QList<Reply> failures;
    failures << Reply::of(500, "<h1>Internal Server Error</h1>") << Reply::of(200, "")
             << Reply::of(200, "<html><body>Please log in</body></html>");
    Reply cut = Reply::of(200, good);
    cut.mode = Reply::Mode::CutOff;
    cut.withLength = false;
    cut.cutAfter = good.size() / 2;
    failures << cut;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Player player;
    CurlDownloader curl;
    RemoteSettings settings({curl, player.boxes, player.opener, player.clock}, player, player.notices,
                            server.url(QStringLiteral("/settingLumo.txt")),
                            dir.filePath(QStringLiteral("settingLumo.kk")), 1.0);
    RefreshClock clock(player.clock, settings, player.notices);

    constexpr int Ticks = 48 * 3600 / 9;
    constexpr int WarmUpTicks = 3 * 3600 / 9;
    long rssAfterWarmUp = 0;
    int filesAfterWarmUp = 0;
    int fetchesAnswered = 0;
    const QDeadlineTimer deadline(150000);
    for (int i = 0; i < Ticks && !deadline.hasExpired(); ++i) {
        const QTime t = player.clock.now().time();
        // Odd hours start with a failing server, which mends after five minutes.
        const bool failing = t.hour() % 2 == 1 && t.minute() < 5;
        server.setReply("/settingLumo.txt", failing ? failures.at(t.hour() / 2 % failures.size()) : Reply::of(200, good));
        clock.tick();
        QVERIFY2(QTest::qWaitFor([&] { return !settings.busy(); }, 30000), "a fetch never ended");
        player.clock.advance(9);
        if (i == WarmUpTicks) {
            rssAfterWarmUp = residentBytes();
            filesAfterWarmUp = openFiles();
        }
    }
    QVERIFY2(!deadline.hasExpired(), "the soak did not finish in time");
    fetchesAnswered = server.requestCount("/settingLumo.txt");

    // The server closes each connection in a thread of its own: wait for the last.
    const QDeadlineTimer settle(10000);
    while (openFiles() != filesAfterWarmUp && !settle.hasExpired())
        QTest::qWait(20);
    const long rss = residentBytes();
    qInfo("%d fetches, %d announcements, %d notices; RSS after warm-up %ld KiB, at the end %ld KiB (%+ld KiB); "
          "open files %d and %d",
          fetchesAnswered, player.announcements, player.noticesShown, rssAfterWarmUp / 1024, rss / 1024,
          (rss - rssAfterWarmUp) / 1024, filesAfterWarmUp, openFiles());

    QVERIFY(fetchesAnswered > 48);
    QVERIFY(player.announcements >= 4);
    QCOMPARE(player.noticesShown, 1);
    QVERIFY(settings.SettingsReady());
    QCOMPARE(settings.Station().ScheduleCount, qint16(14));
    QCOMPARE(openFiles(), filesAfterWarmUp);
    // Under AddressSanitizer resident memory grows without any leak (freed
    // blocks are held back in its quarantine, shadow memory follows the heap):
    // there LeakSanitizer checks for leaks instead when the test ends.
#if !defined(__SANITIZE_ADDRESS__)
    QVERIFY2(rss - rssAfterWarmUp <= 1024 * 1024, "memory grew by more than 1 MiB after the warm-up");
#endif
}

QTEST_GUILESS_MAIN(TestSettingsSoak)
#include "tst_settingssoak.moc"
