// The weekly programme table: reading it from the settings copy, and the
// check at each clock tick that announces a programme once when it goes on air
// (the notice board, the owner of the announcement state, over a pop-up that
// only notes what it shows).
#include "schedule/NoticeBoard.h"
#include "schedule/Schedule.h"
#include "settings/LoadSchedule.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// 2026-12-14 is a Monday; 2026-12-13 a Sunday.
QDateTime At(const QString &text)
{
    // Qt parses only a text that matches the whole format, so the form with milliseconds is tried
    // first. "2026-12-18 21:30:00.900" keeps its 900 ms, while "2026-12-14 08:00:00" fails here
    // and is read by the second form.
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    Q_ASSERT(t.isValid());
    return t;
}

// "week|start|end|name|presenter"; start and end in the settings' own forms.
ScheduleEntry Entry(const QString &desc)
{
    // The first three fields must be there, since at() needs a valid index; name and presenter may
    // be left off. "5|20:00:00|21:30:00" gives week 5, name P5 and presenter N.
    const QStringList f = desc.split(QLatin1Char('|'));
    auto when = [](const QString &s) {
        const QDateTime withDate = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // A time alone is put on ZeroDate's day, the same shape ToDate gives for "20:00", so
        // hand-made entries look like loaded ones.
        return withDate.isValid() ? withDate : QDateTime(ZeroDate().date(), QTime::fromString(s, QStringLiteral("HH:mm:ss")));
    };
    ScheduleEntry e;
    e.Week = static_cast<qint16>(f.at(0).toInt());
    e.StartTime = when(f.at(1));
    e.EndTime = when(f.at(2));
    e.ProgrammeName = f.value(3, QStringLiteral("P%1").arg(f.at(0)));
    e.Presenter = f.value(4, QStringLiteral("N"));
    return e;
}

// One line for each entry, so that a failed comparison prints readable text. The date part of both
// times is dropped, and an entry that was never filled in reads "0|00:00:00|00:00:00||".
QString Describe(const ScheduleEntry &e)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(e.Week)
        .arg(e.StartTime.time().toString(QStringLiteral("HH:mm:ss")),
             e.EndTime.time().toString(QStringLiteral("HH:mm:ss")), e.ProgrammeName, e.Presenter);
}

// The notice board over a pop-up that notes each text it is asked to show,
// with the action a click on it would take then.
struct Board final : NoticeWindow {
    RecordingOpener opener;
    // Declared after opener, so the opener is built before the board and destroyed after it.
    NoticeBoard board{*this, opener};
    QStringList shown;
    QList<PopupAction> actionWhenShown;
    void show(const QString &text) override
    {
        shown << text;
        // Read inside show() on purpose: the board must have set the click's action before it puts
        // the text up. If it set the action afterwards, the older one would be noted here and
        // checkSchedule would fail.
        actionWhenShown << board.popupAction();
    }
};

} // namespace

// The load tests write a settings copy into dir_, read it through channels_ and compare the table
// as Describe lines. The check tests build the table by hand and drive a Board with chosen times.
// Only dir_ and channels_ outlive a test.
class TstSchedule : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The reader's channels: statuses noted, every question given up on.
    struct Channels final : ReaderChannels {
        int questions = 0;
        QStringList statuses;
        void setStatus(const QString &s) override { statuses.append(s); }
        MsgAnswer askMissingField() override
        {
            ++questions;
            // Abort is the answer to each missing field. It doesn't stop the reading by itself:
            // the row with too few programmes counts three questions before its load ends.
            return MsgAnswer::Abort;
        }
    } channels_;

    // Each call writes to the same path, and Truncate removes what a longer earlier file would
    // leave at the end. The file closes when f goes out of scope, so the bytes are on disk before
    // a reader opens the path. QVERIFY can't be used here, as it returns without a value.
    QString writeSettings(const QByteArray &bytes)
    {
        const QString path = dir_.filePath(QStringLiteral("settingLumo.kk"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the settings copy");
        f.write(bytes);
        return path;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again before each data row, so the
        // counts a test checks are its own.
        channels_.questions = 0;
        channels_.statuses.clear();
    }

    void announcementText()
    {
        // The spacing is part of the text: two blanks on each side of the presenter, one on each
        // side of the programme. checkSchedule compares the same sentence whole.
        QCOMPARE(AnnouncementText(QStringLiteral("小李"), QStringLiteral("午夜音乐")),
                 QStringLiteral("由  小李  为您主持的 午夜音乐 节目已经开始了，快快去收听吧！"));
    }

    void loadSchedule_data()
    {
        // count goes to LoadSchedule as an argument, beside the file's own num key. entries holds
        // the table afterwards, also when ok is false, because a failed load leaves what it had
        // read.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("questions");

        using testsupport::SettingsText;
        // Programme i of the built table: weekday i mod 7, (i + 7):00:00 to (i + 7):30:00.
        QTest::newRow("two programmes")
            << SettingsText().withProgrammes(2).with("n1name", "晨间音乐").with("n1nj", "小李").with("n1endtime", "10:00").bytes()
            << 2 << true
            << QStringList{QStringLiteral("1|08:00:00|10:00:00|晨间音乐|小李"),
                           QStringLiteral("2|09:00:00|09:30:00|节目2|主持人2")}
            << 0;
        // The row covers both date separators and a one-digit month and day. Describe shows the
        // time of day only, so 20:00:00 and 21:00:00 are what must come through.
        QTest::newRow("start with a date part")
            << SettingsText().withProgrammes(1).with("n1starttime", "2008-01-05 20:00:00")
                   .with("n1endtime", "2008/1/5 21:00:00").with("n1week", "6").bytes()
            << 1 << true << QStringList{QStringLiteral("6|20:00:00|21:00:00|节目1|主持人1")} << 0;
        // The three entries show how far the load got. The first is complete; the second has its
        // name and presenter, which are read before the start time, but neither times nor week;
        // the third was never reached. The table has its full size before the first entry is read.
        QTest::newRow("bad time ends the load, table keeps its size")
            << SettingsText().withProgrammes(3).with("n2starttime", "25:99").bytes()
            << 3 << false
            << QStringList{QStringLiteral("1|08:00:00|08:30:00|节目1|主持人1"),
                           QStringLiteral("0|00:00:00|00:00:00|节目2|主持人2"), QStringLiteral("0|00:00:00|00:00:00||")}
            << 0;
        // The week is the last field read, so both times are already stored when "Monday" fails to
        // convert, and the week stays 0.
        QTest::newRow("bad week keeps the times read before it")
            << SettingsText().withProgrammes(1).with("n1week", "Monday").bytes()
            << 1 << false << QStringList{QStringLiteral("0|08:00:00|08:30:00|节目1|主持人1")} << 0;
        // Name and presenter may stay empty after Abort, but an empty start time can't be
        // converted, so the load ends there. End time and week are not asked about, which makes
        // three questions rather than five.
        QTest::newRow("fewer programmes than num: missing keys are asked about, then the load ends")
            << SettingsText().withProgrammes(1).with("num", "2").bytes()
            << 2 << false
            << QStringList{QStringLiteral("1|08:00:00|08:30:00|节目1|主持人1"), QStringLiteral("0|00:00:00|00:00:00||")}
            << 3; // name, nj, starttime
        QTest::newRow("count 0") << SettingsText().bytes() << 0 << true << QStringList{} << 0;
        // A count below zero acts like zero: the load succeeds and the table ends up empty.
        QTest::newRow("negative count") << SettingsText().with("num", "-1").bytes() << -1 << true << QStringList{} << 0;
    }

    void loadSchedule()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, count);
        QFETCH(bool, ok);
        QFETCH(QStringList, entries);
        QFETCH(int, questions);

        // The table starts with a stale entry, so a load that only appended would show it in the
        // result. With count 0 the expected list is empty, which proves the old entry is removed.
        QVector<ScheduleEntry> Schedule{Entry(QStringLiteral("4|01:00:00|02:00:00|old|old"))}; // from an earlier load
        SettingsReader reader(writeSettings(file), channels_);
        QCOMPARE(LoadSchedule(Schedule, static_cast<qint16>(count), reader), ok);
        QStringList got;
        for (const ScheduleEntry &e : std::as_const(Schedule))
            got.append(Describe(e));
        QCOMPARE(got, entries);
        QCOMPARE(channels_.questions, questions);
        // As long as the file itself can be read, no status is set, not even when a value in it is
        // bad. loadScheduleWithoutFile holds the opposite case.
        QVERIFY(channels_.statuses.isEmpty());
    }

    // With no file at all the reader reports through the status and asks nothing, unlike a file
    // that merely lacks a key. The table still gets its two entries before the empty start time
    // ends the load.
    void loadScheduleWithoutFile()
    {
        QVector<ScheduleEntry> Schedule;
        SettingsReader reader(dir_.filePath(QStringLiteral("absent.kk")), channels_);
        QVERIFY(!LoadSchedule(Schedule, 2, reader)); // empty start time
        QCOMPARE(Schedule.size(), 2);
        QCOMPARE(channels_.questions, 0);
        QVERIFY(!channels_.statuses.isEmpty());
    }

    // Each row is one run: ticks at the given times against a fresh state; the
    // number announced at each tick, 0 for none.
    void checkSchedule_data()
    {
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QList<int>>("announced");

        const QStringList weekly{QStringLiteral("1|08:00:00|10:00:00"), QStringLiteral("5|20:00:00|21:30:00")};
        // The board remembers which entry it announced last, not when. With nothing else announced
        // in between, the same entry stays silent at 08:00:05 a week later.
        QTest::newRow("Monday morning announced once, not again next week")
            << weekly
            << QStringList{"2026-12-14 07:59:59", "2026-12-14 08:00:05", "2026-12-14 08:00:14",
                           "2026-12-14 09:59:59", "2026-12-21 08:00:05"}
            << QList<int>{0, 1, 0, 0, 0};
        // Milliseconds are dropped before comparing: 21:30:00.900 on the Friday counts as 21:30:00
        // and is still inside.
        QTest::newRow("both ends included, to the second")
            << weekly << QStringList{"2026-12-14 08:00:00", "2026-12-18 21:30:00.900"} << QList<int>{1, 2};
        // Dropping is not rounding: 07:59:59.999 stays 07:59:59 and is one millisecond too early.
        QTest::newRow("a second outside") << weekly << QStringList{"2026-12-14 07:59:59.999", "2026-12-14 10:00:01"}
                                          << QList<int>{0, 0};
        QTest::newRow("other weekday") << weekly << QStringList{"2026-12-15 08:30:00", "2026-12-13 08:30:00"}
                                       << QList<int>{0, 0};
        // Only the last announced entry is passed over, so two open windows alternate. At 09:00:00
        // entry 1 goes up, at 09:00:09 entry 2, at 09:00:18 entry 1 again. At 10:00:09 only entry
        // 2 is open and it wasn't the last, so it is announced; at 10:00:18 it was, so nothing is.
        QTest::newRow("two overlapping entries take turns")
            << QStringList{"1|08:00:00|10:00:00", "1|09:00:00|11:00:00"}
            << QStringList{"2026-12-14 09:00:00", "2026-12-14 09:00:09", "2026-12-14 09:00:18",
                           "2026-12-14 10:00:09", "2026-12-14 10:00:18"}
            << QList<int>{1, 2, 1, 2, 0};
        // QDate::dayOfWeek() gives 7 for a Sunday while the table writes 0, so the check has to
        // map one to the other. The next row makes sure that 7 in the table does not count as
        // Sunday too.
        QTest::newRow("Sunday is day 0")
            << QStringList{"0|00:00:00|23:59:59"} << QStringList{"2026-12-13 12:00:00"} << QList<int>{1};
        QStringList everyDay;
        // The 13th to the 19th run from Sunday to Saturday, so each weekday is tried once.
        for (int d = 13; d <= 19; ++d)
            everyDay << QStringLiteral("2026-12-%1 12:00:00").arg(d);
        // The parentheses matter: QList<int>(7, 0) is seven zeros, one for each tick, while braces
        // would make a list of the two numbers 7 and 0.
        QTest::newRow("week 7 or -1 never") << QStringList{"7|00:00:00|23:59:59", "-1|00:00:00|23:59:59"}
                                            << everyDay << QList<int>(7, 0);
        // 2008-01-05 was a Saturday, yet the entry is announced on a Monday: the weekday comes
        // from the week field alone.
        QTest::newRow("start with a date part counts only its time")
            << QStringList{"1|2008-01-05 20:00:00|2008-01-05 21:00:00"}
            << QStringList{"2026-12-14 19:59:59", "2026-12-14 20:30:00"} << QList<int>{0, 1};
        // Start and end are compared within one day, and no time is both after 23:00 and before
        // 01:00. The ticks try the evening and the early hours of the entry's own day, and the
        // early hours of the day after.
        QTest::newRow("window over midnight never")
            << QStringList{"1|23:00:00|01:00:00", "2|23:00:00|01:00:00"}
            << QStringList{"2026-12-14 23:30:00", "2026-12-14 00:30:00", "2026-12-15 00:30:00"}
            << QList<int>{0, 0, 0};
    }

    void checkSchedule()
    {
        QFETCH(QStringList, table);
        QFETCH(QStringList, ticks);
        QFETCH(QList<int>, announced);

        StationSettings state;
        for (const QString &desc : table) {
            // Each entry named by its place in the table, so the text shows which one was announced.
            ScheduleEntry e = Entry(desc);
            // size() is read before the append, so the first entry is number 1, in step with
            // LastScheduleIndex(), where 0 means none so far.
            e.ProgrammeName = QStringLiteral("第%1档").arg(state.Schedule.size() + 1);
            state.Schedule.append(e);
        }
        state.ScheduleCount = static_cast<qint16>(state.Schedule.size());

        // One board serves all ticks of a row, since the memory of the last announcement is what
        // the rows test.
        Board b;
        QList<int> got;
        for (const QString &tick : ticks) {
            const qsizetype before = b.shown.size();
            b.board.CheckSchedule(state, At(tick));
            QVERIFY2(b.shown.size() - before <= 1, "one announcement per tick");
            if (b.shown.size() == before) {
                got.append(0);
                continue;
            }
            // The number from the board and the number in the text are compared with each other,
            // so an index that was off by one against the table would show up here.
            const int i = b.board.LastScheduleIndex();
            QCOMPARE(b.shown.last(), QStringLiteral("由  N  为您主持的 第%1档 节目已经开始了，快快去收听吧！").arg(i));
            QCOMPARE(b.actionWhenShown.last(), PopupAction::Play());
            got.append(i);
        }
        QCOMPARE(got, announced);
    }

    void checkScheduleRespectsCount()
    {
        StationSettings state;
        state.Schedule = {Entry(QStringLiteral("1|08:00:00|10:00:00"))};
        Board b;
        // The count limits the check, not the size of the table: with 0 the one entry is ignored
        // although its window is open, and action and index keep their starting values.
        state.ScheduleCount = 0;
        b.board.CheckSchedule(state, At("2026-12-14 09:00:00"));
        QCOMPARE(b.shown.size(), 0);
        QCOMPARE(b.board.popupAction(), PopupAction()); // nothing changes
        QCOMPARE(b.board.LastScheduleIndex(), qint16(0));
        // Here the table's size is the limit. The check must stop after the one entry instead of
        // reading on to a fifth.
        state.ScheduleCount = 5; // more than the table holds
        b.board.CheckSchedule(state, At("2026-12-14 09:00:00"));
        QCOMPARE(b.shown.size(), 1);
    }

    // The clock skips the check while the notice of the day is up; a programme
    // whose window passes meanwhile is never announced.
    void noticeOfTheDayHidesProgramme_data()
    {
        QTest::addColumn<QString>("noticeEnds");
        QTest::addColumn<QString>("announcedAt");
        // Ticks fall at 19:59:41 and every 9 seconds after. The first one past 20:00:40 is
        // 20:00:44, when the programme has been over since 20:00:30.
        QTest::newRow("notice outlasts the programme") << "20:00:40" << "";
        // The tick at 20:00:08 is hidden by the notice. The next, at 20:00:17, closes it and then
        // runs the check, still inside the window.
        QTest::newRow("notice closes inside it") << "20:00:10" << "20:00:17";
    }

    void noticeOfTheDayHidesProgramme()
    {
        QFETCH(QString, noticeEnds);
        QFETCH(QString, announcedAt);
        StationSettings state;
        state.Schedule = {Entry(QStringLiteral("1|20:00:00|20:00:30"))};
        state.ScheduleCount = 1;
        const QTime from(19, 59, 50), until = QTime::fromString(noticeEnds);
        Board b;
        QString at;
        QDateTime now = At("2026-12-14 19:59:41");
        for (int tick = 0; tick < 20; ++tick, now = now.addSecs(9)) {
            // The notice of the day comes with a load at 19:59:50 and closes at noticeEnds.
            if (now.time() >= from && b.board.LastNoticeText().isEmpty())
                b.board.offer(QStringLiteral("今晚八点特别节目"), QStringLiteral("play"), QDateTime(now.date(), QTime(0, 0)),
                              now.date());
            // Closing comes before the check within one tick, so a programme can be announced at
            // the very tick that ends the notice.
            if (b.board.NoticeShowing() && now.time() > until)
                b.board.popupClosed();
            // The clock's tick.
            const qsizetype before = b.shown.size();
            if (!b.board.NoticeShowing())
                b.board.CheckSchedule(state, now);
            // The size was taken after the offer above, so whatever the offer puts up is not
            // mistaken for a programme.
            if (b.shown.size() > before)
                at = now.time().toString();
        }
        QCOMPARE(at, announcedAt);
    }

    // The settings copy as the station publishes it, read and checked end to end.
    void publishedTableAnnouncesMondayProgramme()
    {
        StationSettings state;
        // Set by hand because LoadSchedule takes the count from its caller.
        state.ScheduleCount = 2;
        SettingsReader reader(testsupport::sourcePath(QStringLiteral("tests/schedule/fixtures/weekly.kk")), channels_);
        QVERIFY(LoadSchedule(state.Schedule, state.ScheduleCount, reader));
        Board b;
        // About 800 ticks in two hours, at the 9-second step used above. The whole list of shown
        // texts is compared afterwards, so a second announcement at any tick would fail the test.
        for (QDateTime t = At("2026-12-14 07:59:56"); t <= At("2026-12-14 10:00:30"); t = t.addSecs(9))
            b.board.CheckSchedule(state, t);
        QCOMPARE(b.shown, QStringList{
                              QStringLiteral("由  Presenter A  为您主持的 Morning Music 节目已经开始了，快快去收听吧！")});
        QCOMPARE(b.board.popupAction(), PopupAction::Play());
        QCOMPARE(channels_.questions, 0);
    }
};

QTEST_GUILESS_MAIN(TstSchedule)
#include "tst_schedule.moc"
