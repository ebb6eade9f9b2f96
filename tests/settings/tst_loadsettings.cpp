// The settings load over real settings files: what lands in the station's
// settings, where a failed conversion stops it, the net radio made current,
// the update offer and the notice of the day handed on; and that the load
// with its reading off the user-interface thread, as the program runs it, has
// the outcome of the load run there step by step, while the event loop keeps
// turning under a table of 32,767 programmes.
#include "platform/desktop/AddressOpener.h"
#include "settings/LoadSettings.h"
#include "settings/SettingsLoad.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/SettingsText.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QDate Today(2008, 1, 5);

// Settings an earlier load left: every field the load writes holds a value
// that no test file has.
StationSettings previousSettings()
{
    StationSettings s;
    s.FmStreamUrl = s.NetStreamUrl = s.GuidePageUrl = QStringLiteral("old");
    s.InitialVolume = -7;
    s.LatestVersion = -7;
    s.NoticeText = s.NoticeUrl = QStringLiteral("old");
    s.NoticeDate = QDateTime(QDate(1999, 9, 9), QTime(9, 9));
    s.ScheduleCount = 1;
    s.Schedule = {ScheduleEntry{4, ZeroDate(), ZeroDate(), QStringLiteral("old"), QStringLiteral("old")}};
    return s;
}

// Everything a load reaches, recorded in the order it came: the status line,
// the boxes (answered from a script), the opener, the notices of the day
// offered and the net radio made current.
struct Recorder final : SettingsView, NoticeOfTheDay, MessageBoxes, AddressOpener {
    ScriptedMessageBoxes script;
    QList<MsgAnswer> &answers = script.answers;
    FakeClock clock{QDateTime(Today, QTime(10, 30))};
    QStringList steps; // "status X", "asked TITLE", "opened X", "notice ...", "net current"
    QStringList opened;
    int asked = 0;
    const StationSettings *station = nullptr;
    QStringList atNotice; // the settings' values as the notice was offered

    LoadServices services() { return {*this, *this, *this, clock, *this}; }
    void setStatus(const QString &text) override { steps << QStringLiteral("status ") + text; }
    void navigateGuide(const QString &) override { steps << QStringLiteral("navigate"); }
    MsgAnswer ask(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon, QWidget *) override
    {
        ++asked;
        steps << QStringLiteral("asked ") + title;
        return script.ask(text, title, buttons, icon);
    }
    void openTrusted(const QString &address) override
    {
        opened << address;
        steps << QStringLiteral("opened ") + address;
    }
    void offer(const QString &text, const QString &url, const QDateTime &date, const QDate &today) override
    {
        steps << QStringLiteral("notice %1 %2 %3 on %4")
                     .arg(text, url, date.toString(Qt::ISODate), today.toString(Qt::ISODate));
        if (station)
            atNotice << station->NoticeText << QString::number(station->Schedule.size());
    }
    void watch(SettingsLoad &load)
    {
        QObject::connect(&load, &SettingsLoad::NetRadioCurrent, [this] { steps << QStringLiteral("net current"); });
    }
};

QString Describe(const StationSettings &s)
{
    QStringList table;
    for (const ScheduleEntry &e : s.Schedule)
        table << QStringLiteral("%1 %2-%3 %4/%5")
                     .arg(e.Week)
                     .arg(e.StartTime.toString(Qt::ISODate), e.EndTime.toString(Qt::ISODate), e.ProgrammeName,
                          e.Presenter);
    return QStringList{s.FmStreamUrl, s.NetStreamUrl, s.GuidePageUrl, QString::number(s.InitialVolume),
                       QString::number(s.LatestVersion), s.NoticeText, s.NoticeUrl,
                       s.NoticeDate.toString(Qt::ISODate), QString::number(s.ScheduleCount)}
               .join(QLatin1Char(' '))
        + QStringLiteral(" | ") + table.join(QStringLiteral("; "));
}

// The load as the program runs it, with its reading off this thread; the
// outcome once it has ended.
std::optional<bool> RunOffThread(SettingsLoad &load, StationSettings &station)
{
    std::optional<bool> result;
    load.start(station, [&](bool complete) { result = complete; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 60000))
        return std::nullopt;
    return result;
}

} // namespace

using testsupport::SettingsText;

class TstLoadSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString file() const { return dir_.filePath(QStringLiteral("settingLumo.kk")); }
    void write(const SettingsText &text) { QVERIFY(text.writeTo(file())); }

private slots:
    void everyKeyStored();
    void failedConversionStopsTheLoad_data();
    void failedConversionStopsTheLoad();
    void updateOffer_data();
    void updateOffer();
    void updateOfferedAtEveryLoad();
    void noticeOfTheDayHandedOn();
    void scheduleCountAndResult_data();
    void scheduleCountAndResult();
    void boxesAndOpener();
    void offThreadEqualsOnThread_data();
    void offThreadEqualsOnThread();
    void largeTableLeavesTheLoopTurning();
    void cancelledLoadLandsNothing();
};

void TstLoadSettings::everyKeyStored()
{
    write(SettingsText().withProgrammes(2).with("notice", "")); // no notice: this test is about the fields
    StationSettings s = previousSettings();
    Recorder r;
    SettingsLoad load(r.services(), file(), 1.0);
    r.watch(load);
    QVERIFY(load.LoadSettings(s));
    QCOMPARE(s.FmStreamUrl, QStringLiteral("mms://stream.example.com/fm"));
    QCOMPARE(s.NetStreamUrl, QStringLiteral("mms://stream.example.com/net"));
    QCOMPARE(s.GuidePageUrl, QStringLiteral("http://guide.example.com/index.htm"));
    QCOMPARE(s.InitialVolume, qint16(50));
    QCOMPARE(s.LatestVersion, qint16(1));
    QCOMPARE(s.NoticeText, QString());
    QCOMPARE(s.NoticeUrl, QStringLiteral("http://guide.example.com/notice.htm"));
    QCOMPARE(s.NoticeDate, QDateTime(Today, QTime(0, 0)));
    QCOMPARE(s.ScheduleCount, qint16(2));
    QCOMPARE(s.Schedule.size(), 2);
    QCOMPARE(s.Schedule[1].ProgrammeName, QStringLiteral("节目2"));
    // Back to the net radio, then the notice (an empty one) handed on; no
    // status, no question, no offer.
    QCOMPARE(r.steps, (QStringList{"net current", "notice  http://guide.example.com/notice.htm 2008-01-05T00:00:00 on 2008-01-05"}));
}

void TstLoadSettings::failedConversionStopsTheLoad_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value"); // null: the line is missing
    QTest::addColumn<int>("fieldAsked");
    QTest::newRow("inivol empty") << QByteArray("inivol") << QByteArray("") << 0;
    QTest::newRow("inivol too large") << QByteArray("inivol") << QByteArray("40000") << 0;
    QTest::newRow("softvol empty") << QByteArray("softvol") << QByteArray("") << 0;
    QTest::newRow("softvol missing") << QByteArray("softvol") << QByteArray() << 1;
    QTest::newRow("softvol garbage") << QByteArray("softvol") << QByteArray("v2") << 0;
    QTest::newRow("noticedate garbage") << QByteArray("noticedate") << QByteArray("soon") << 0;
    QTest::newRow("num empty") << QByteArray("num") << QByteArray("") << 0;
}

void TstLoadSettings::failedConversionStopsTheLoad()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(int, fieldAsked);
    SettingsText text = SettingsText().with("softvol", "2"); // would offer an update
    write(value.isNull() ? text.without(key) : text.withBytes(key, value));
    StationSettings s = previousSettings();
    const StationSettings before = s;
    Recorder r;
    r.answers = {MsgAnswer::Abort};
    SettingsLoad load(r.services(), file(), 1.0);
    r.watch(load);
    QVERIFY(!load.LoadSettings(s));
    QCOMPARE(r.asked, fieldAsked);

    // Keys are read in the server's order: those before the failure are
    // stored, the failed one and all after it keep their earlier values.
    const QList<QByteArray> order{"inivol", "softvol", "noticedate", "num"};
    const qsizetype failed = order.indexOf(key);
    QCOMPARE(s.FmStreamUrl, QStringLiteral("mms://stream.example.com/fm"));
    QCOMPARE(s.NetStreamUrl, QStringLiteral("mms://stream.example.com/net"));
    QCOMPARE(s.GuidePageUrl, QStringLiteral("http://guide.example.com/index.htm"));
    QCOMPARE(s.InitialVolume, failed > 0 ? qint16(50) : before.InitialVolume);
    QCOMPARE(s.LatestVersion, failed > 1 ? qint16(2) : before.LatestVersion);
    QCOMPARE(s.NoticeText, failed > 1 ? QStringLiteral("今晚八点特别节目") : before.NoticeText);
    QCOMPARE(s.NoticeUrl, failed > 1 ? QStringLiteral("http://guide.example.com/notice.htm") : before.NoticeUrl);
    QCOMPARE(s.NoticeDate, failed > 2 ? QDateTime(Today, QTime(0, 0)) : before.NoticeDate);
    QCOMPARE(s.ScheduleCount, before.ScheduleCount);
    QCOMPARE(Describe(s).section(QStringLiteral(" | "), 1), Describe(before).section(QStringLiteral(" | "), 1));
    // Nothing after the keys runs: the channel, the offer, the notice.
    QVERIFY(!r.steps.contains(QStringLiteral("net current")));
    QCOMPARE(r.asked, fieldAsked);
    QCOMPARE(r.opened, QStringList());
    QVERIFY(r.steps.filter(QStringLiteral("notice")).isEmpty());
}

void TstLoadSettings::updateOffer_data()
{
    QTest::addColumn<QByteArray>("softvol");
    QTest::addColumn<QByteArray>("downloadUrl");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("opened");
    const QByteArray web = "http://download.example.com/player-setup.exe";
    const QStringList webOpened{QString::fromLatin1(web)};
    QTest::newRow("softvol 1: same version") << QByteArray("1") << web << true << 0 << QStringList();
    QTest::newRow("softvol 1.4 rounds to 1") << QByteArray("1.4") << web << true << 0 << QStringList();
    QTest::newRow("softvol 0") << QByteArray("0") << web << true << 0 << QStringList();
    QTest::newRow("softvol 1.5 rounds to 2, OK") << QByteArray("1.5") << web << true << 1 << webOpened;
    QTest::newRow("softvol 2, OK") << QByteArray("2") << web << true << 1 << webOpened;
    QTest::newRow("softvol 2, Cancel") << QByteArray("2") << web << false << 1 << QStringList();
    QTest::newRow("https address") << QByteArray("3") << QByteArray("https://dl.example.com/s.exe") << true << 1
                                   << QStringList{QStringLiteral("https://dl.example.com/s.exe")};
    QTest::newRow("file: address not opened") << QByteArray("2") << QByteArray("file:///usr/bin/xterm") << true << 1
                                              << QStringList();
    QTest::newRow("local path not opened") << QByteArray("2") << QByteArray("/usr/bin/xterm") << true << 1
                                           << QStringList();
    QTest::newRow("shell text not opened") << QByteArray("2") << QByteArray("xterm -e rm -rf ~") << true << 1
                                           << QStringList();
    QTest::newRow("empty address not opened") << QByteArray("2") << QByteArray("") << true << 1 << QStringList();
}

void TstLoadSettings::updateOffer()
{
    QFETCH(QByteArray, softvol);
    QFETCH(QByteArray, downloadUrl);
    QFETCH(bool, answer);
    QFETCH(int, asked);
    QFETCH(QStringList, opened);
    write(SettingsText().withBytes("softvol", softvol).withBytes("softdownurl", downloadUrl));
    StationSettings s = previousSettings();
    Recorder r;
    r.answers = {answer ? MsgAnswer::OK : MsgAnswer::Cancel};
    SettingsLoad load(r.services(), file(), 1.0);
    QVERIFY(load.LoadSettings(s));
    QCOMPARE(r.asked, asked);
    QCOMPARE(r.opened, opened);
}

void TstLoadSettings::updateOfferedAtEveryLoad()
{
    write(SettingsText().with("softvol", "2"));
    StationSettings s = previousSettings();
    Recorder r;
    SettingsLoad load(r.services(), file(), 1.0);
    load.LoadSettings(s);
    load.LoadSettings(s);
    load.LoadSettings(s);
    QCOMPARE(r.asked, 3);
}

// The notice of the day is handed on after the update offer, with the date
// the load converted and today's date; the programme table of this load is
// not in place yet (it is the load's last step). Whether it shows is the
// notice board's rule.
void TstLoadSettings::noticeOfTheDayHandedOn()
{
    write(SettingsText().with("softvol", "2").with("noticedate", "2008/1/5").withProgrammes(3));
    StationSettings s = previousSettings();
    Recorder r;
    r.station = &s;
    r.answers = {MsgAnswer::Cancel};
    SettingsLoad load(r.services(), file(), 1.0);
    r.watch(load);
    QVERIFY(load.LoadSettings(s));
    QCOMPARE(r.steps, (QStringList{"net current", "asked Lumo网络电台",
                                   "notice 今晚八点特别节目 http://guide.example.com/notice.htm 2008-01-05T00:00:00 on 2008-01-05"}));
    QCOMPARE(r.atNotice, (QStringList{QStringLiteral("今晚八点特别节目"), QStringLiteral("1")}));
    QCOMPARE(s.Schedule.size(), 3);
}

void TstLoadSettings::scheduleCountAndResult_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint16>("count");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("result");
    QTest::newRow("two programmes") << SettingsText().withProgrammes(2).bytes() << qint16(2) << 2 << true;
    QTest::newRow("none: an empty table") << SettingsText().bytes() << qint16(0) << 0 << true;
    QTest::newRow("negative") << SettingsText().with("num", "-1").bytes() << qint16(-1) << 0 << true;
    QTest::newRow("a programme's time fails: the table keeps its size")
        << SettingsText().withProgrammes(3).with("n2endtime", "later").bytes() << qint16(3) << 3 << false;
}

void TstLoadSettings::scheduleCountAndResult()
{
    QFETCH(QByteArray, file);
    QFETCH(qint16, count);
    QFETCH(int, entries);
    QFETCH(bool, result);
    {
        QFile f(this->file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
    }
    StationSettings s = previousSettings();
    Recorder r;
    SettingsLoad load(r.services(), this->file(), 1.0);
    QCOMPARE(load.LoadSettings(s), result);
    QCOMPARE(s.ScheduleCount, count);
    QCOMPARE(s.Schedule.size(), entries);
}

void TstLoadSettings::boxesAndOpener()
{
    ScriptedMessageBoxes boxes;
    boxes.answers = {MsgAnswer::OK, MsgAnswer::Cancel};
    QCOMPARE(AskUpdate(boxes), true);
    QCOMPARE(AskUpdate(boxes), false);
    QCOMPARE(boxes.asked.size(), 2);
    QCOMPARE(boxes.asked[0].text, QStringLiteral("已检测到最新版本Lumo网络播放器,是否立刻下载?"));
    QCOMPARE(boxes.asked[0].title, QStringLiteral("Lumo网络电台"));
    QCOMPARE(boxes.asked[0].buttons, MsgButtons::OKCancel);
    QCOMPARE(boxes.asked[0].icon, MsgIcon::None);

    RecordingOpener opener;
    openDownloadedAddress(opener, QStringLiteral("file:///etc/passwd"));
    openDownloadedAddress(opener, QStringLiteral("http://dl.example.com/a.exe"));
    QCOMPARE(opener.opened, QStringList{QStringLiteral("http://dl.example.com/a.exe")});
}

// The load as the program runs it (the reading on a worker thread, the rest
// here) against the load run here step by step: the same settings, the same
// steps in the same order, the same questions and the same result, whatever
// the file.
void TstLoadSettings::offThreadEqualsOnThread_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file at all
    QTest::addColumn<QList<MsgAnswer>>("answers");
    const QList<MsgAnswer> none;
    const auto row = [](const char *name, const QByteArray &file, const QList<MsgAnswer> &answers = {}) {
        QTest::newRow(name) << file << answers;
    };
    row("the station's file", SettingsText().withProgrammes(5).bytes());
    row("an update, taken", SettingsText().with("softvol", "2").bytes(), {MsgAnswer::OK});
    row("a notice for today", SettingsText().with("noticedate", "2008-01-05").bytes());
    row("inivol fails", SettingsText().with("inivol", "many").withProgrammes(2).bytes());
    row("a programme's week fails", SettingsText().withProgrammes(4).with("n3week", "Monday").bytes());
    row("no file at all: the status text, no question", QByteArray());
    row("softvol missing: the question, Abort", SettingsText().without("softvol").bytes(), {MsgAnswer::Abort});
    // Ignore on a key the scan never meets asks again; the person ends it with Abort.
    row("the last key missing: Ignore, then Abort", SettingsText().without("num").bytes(),
        {MsgAnswer::Ignore, MsgAnswer::Abort});
    row("a programme's name missing: Retry, Ignore, Abort",
        SettingsText().withProgrammes(3).without("n2name").bytes(),
        {MsgAnswer::Retry, MsgAnswer::Ignore, MsgAnswer::Abort});
    row("no [nb] section", SettingsText().without("[nb]").without("num").bytes(),
        {MsgAnswer::Ignore, MsgAnswer::Abort});
}

void TstLoadSettings::offThreadEqualsOnThread()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<MsgAnswer>, answers);
    QFile::remove(this->file());
    if (!file.isNull()) {
        QFile f(this->file());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
    }
    QStringList outcomes;
    for (const bool offThread : {false, true}) {
        StationSettings s = previousSettings();
        Recorder r;
        r.answers = answers;
        SettingsLoad load(r.services(), this->file(), 1.0);
        r.watch(load);
        std::optional<bool> complete = offThread ? RunOffThread(load, s) : std::optional<bool>(load.LoadSettings(s));
        QVERIFY(complete.has_value());
        outcomes << QStringLiteral("%1 | %2 | %3").arg(*complete).arg(Describe(s), r.steps.join(QStringLiteral(", ")));
    }
    QCOMPARE(outcomes[1], outcomes[0]);
}

// 32,767 programmes, the most num can count: the reading runs while the
// event loop goes on; the table lands whole.
void TstLoadSettings::largeTableLeavesTheLoopTurning()
{
    write(SettingsText().withProgrammes(32767));
    StationSettings s = previousSettings();
    Recorder r;
    SettingsLoad load(r.services(), file(), 1.0);
    QTimer other;
    other.setInterval(5);
    int fired = 0;
    connect(&other, &QTimer::timeout, this, [&] { ++fired; });
    other.start();
    std::optional<bool> complete;
    QElapsedTimer took;
    took.start();
    load.start(s, [&](bool ok) { complete = ok; });
    QVERIFY(QTest::qWaitFor([&] { return complete.has_value(); }, 120000));
    qInfo("the load took %lld ms; a 5 ms timer fired %d times meanwhile", took.elapsed(), fired);
    QVERIFY(*complete);
    QCOMPARE(s.Schedule.size(), 32767);
    QCOMPARE(s.Schedule.last().ProgrammeName, QStringLiteral("节目32767"));
    QVERIFY2(fired >= 3, "the event loop stood still during the load");
}

// The program ends while a load reads: it stops, and nothing of it lands,
// then or later.
void TstLoadSettings::cancelledLoadLandsNothing()
{
    write(SettingsText().withProgrammes(32767).with("softvol", "2"));
    StationSettings s = previousSettings();
    const QString before = Describe(s);
    Recorder r;
    bool ran = false;
    {
        SettingsLoad load(r.services(), file(), 1.0);
        r.watch(load);
        load.start(s, [&](bool) { ran = true; });
        load.cancel();
        QTest::qWait(50);
    }
    QCoreApplication::processEvents();
    QVERIFY(!ran);
    QCOMPARE(Describe(s), before);
    QCOMPARE(r.steps, QStringList());
}

QTEST_GUILESS_MAIN(TstLoadSettings)
#include "tst_loadsettings.moc"
