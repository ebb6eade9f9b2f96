// The settings load over real settings files: what lands in PlayerState, where
// a failed conversion stops it, the update offer and the notice of the day.
#include "platform/desktop/AddressOpener.h"
#include "settings/LoadSettings.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/SettingsText.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDate Today(2008, 1, 5);

// A state that has been through an earlier load: every field the load writes
// holds a value that no test file has.
PlayerState previousState(const QString &file)
{
    PlayerState s;
    s.SettingsFile = file;
    s.CurrentVersion = 1.0;
    s.FmStreamUrl = s.NetStreamUrl = s.GuidePageUrl = QStringLiteral("old");
    s.CurrentStreamUrl = QStringLiteral("old-current");
    s.InitialVolume = -7;
    s.LatestVersion = -7;
    s.NoticeText = s.NoticeUrl = QStringLiteral("old");
    s.NoticeDate = QDateTime(QDate(1999, 9, 9), QTime(9, 9));
    s.ScheduleCount = -7;
    return s;
}

struct Recorder final : SettingsHooks {
    int updateAsked = 0;
    bool updateAnswer = false;
    QStringList opened;
    QStringList notices;
    QList<qint16> scheduleCalls;
    bool scheduleResult = true;
    int fieldAsked = 0;
    QStringList status;
    PlayerState *state = nullptr;
    QString popupActionAtShow;
    bool noticeShowingAtShow = false;

    void setStatus(const QString &t) override { status << t; }
    MsgAnswer askMissingField() override
    {
        ++fieldAsked;
        return MsgAnswer::Abort;
    }
    bool askUpdate() override
    {
        ++updateAsked;
        return updateAnswer;
    }
    void openAddress(const QString &a) override { opened << a; }
    void showNotice(const QString &t) override
    {
        notices << t;
        popupActionAtShow = state->PopupAction;
        noticeShowingAtShow = state->NoticeShowing;
    }
    QDate today() const override { return Today; }
    bool loadSchedule(qint16 n) override
    {
        scheduleCalls << n;
        return scheduleResult;
    }
};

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
    void noticeOfTheDay_data();
    void noticeOfTheDay();
    void noticeShownOncePerText();
    void scheduleCountAndResult_data();
    void scheduleCountAndResult();
    void boxesAndOpener();
};

void TstLoadSettings::everyKeyStored()
{
    write(SettingsText().withProgrammes(2).with("notice", "")); // no notice: this test is about the fields
    PlayerState s = previousState(file());
    s.CurrentStreamUrl = QStringLiteral("mms://stream.example.com/fm"); // the user chose FM
    Recorder r;
    r.state = &s;
    QVERIFY(LoadSettings(s, r));
    QCOMPARE(s.FmStreamUrl, QStringLiteral("mms://stream.example.com/fm"));
    QCOMPARE(s.NetStreamUrl, QStringLiteral("mms://stream.example.com/net"));
    QCOMPARE(s.GuidePageUrl, QStringLiteral("http://guide.example.com/index.htm"));
    QCOMPARE(s.InitialVolume, qint16(50));
    QCOMPARE(s.LatestVersion, qint16(1));
    QCOMPARE(s.NoticeText, QString());
    QCOMPARE(s.NoticeUrl, QStringLiteral("http://guide.example.com/notice.htm"));
    QCOMPARE(s.NoticeDate, QDateTime(Today, QTime(0, 0)));
    QCOMPARE(s.ScheduleCount, qint16(2));
    QCOMPARE(s.CurrentStreamUrl, s.NetStreamUrl); // back to the net radio
    QCOMPARE(r.scheduleCalls, QList<qint16>{2});
    QCOMPARE(r.fieldAsked, 0);
    QCOMPARE(r.status, QStringList());
    QCOMPARE(r.updateAsked, 0);
    QCOMPARE(r.notices, QStringList());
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
    PlayerState s = previousState(file());
    const PlayerState before = s;
    Recorder r;
    r.state = &s;
    r.updateAnswer = true;
    QVERIFY(!LoadSettings(s, r));
    QCOMPARE(r.fieldAsked, fieldAsked);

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
    // Nothing after the keys runs.
    QCOMPARE(s.CurrentStreamUrl, before.CurrentStreamUrl);
    QCOMPARE(r.updateAsked, 0);
    QCOMPARE(r.opened, QStringList());
    QCOMPARE(r.notices, QStringList());
    QCOMPARE(s.LastNoticeText, before.LastNoticeText);
    QCOMPARE(s.NoticeShowing, false);
    QCOMPARE(r.scheduleCalls, QList<qint16>());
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
    PlayerState s = previousState(file());
    Recorder r;
    r.state = &s;
    r.updateAnswer = answer;
    QVERIFY(LoadSettings(s, r));
    QCOMPARE(r.updateAsked, asked);
    QCOMPARE(r.opened, opened);
}

void TstLoadSettings::updateOfferedAtEveryLoad()
{
    write(SettingsText().with("softvol", "2"));
    PlayerState s = previousState(file());
    Recorder r;
    r.state = &s;
    LoadSettings(s, r);
    LoadSettings(s, r);
    LoadSettings(s, r);
    QCOMPARE(r.updateAsked, 3);
}

void TstLoadSettings::noticeOfTheDay_data()
{
    QTest::addColumn<QByteArray>("notice");
    QTest::addColumn<QByteArray>("noticedate");
    QTest::addColumn<QString>("lastNotice");
    QTest::addColumn<bool>("shown");
    QTest::newRow("today, new text") << QByteArray("Tonight at eight") << QByteArray("2008-01-05") << QString() << true;
    QTest::newRow("today, slashes") << QByteArray("Tonight at eight") << QByteArray("2008/1/5") << QString() << true;
    QTest::newRow("today, already shown") << QByteArray("Tonight at eight") << QByteArray("2008-01-05")
                                          << QStringLiteral("Tonight at eight") << false;
    QTest::newRow("today, other text shown before") << QByteArray("Tonight at eight") << QByteArray("2008-01-05")
                                                    << QStringLiteral("Yesterday's") << true;
    QTest::newRow("case differs: a new text") << QByteArray("Tonight at eight") << QByteArray("2008-01-05")
                                              << QStringLiteral("tonight at eight") << true;
    QTest::newRow("yesterday") << QByteArray("Tonight at eight") << QByteArray("2008-01-04") << QString() << false;
    QTest::newRow("tomorrow") << QByteArray("Tonight at eight") << QByteArray("2008-01-06") << QString() << false;
    QTest::newRow("today with a time part") << QByteArray("Tonight at eight") << QByteArray("2008-01-05 08:00")
                                            << QString() << false;
    QTest::newRow("today at 00:00 written out") << QByteArray("Tonight at eight") << QByteArray("2008-01-05 00:00")
                                                << QString() << true;
    QTest::newRow("time alone") << QByteArray("Tonight at eight") << QByteArray("08:00") << QString() << false;
    QTest::newRow("empty text") << QByteArray("") << QByteArray("2008-01-05") << QString() << false;
}

void TstLoadSettings::noticeOfTheDay()
{
    QFETCH(QByteArray, notice);
    QFETCH(QByteArray, noticedate);
    QFETCH(QString, lastNotice);
    QFETCH(bool, shown);
    write(SettingsText().withBytes("notice", notice).withBytes("noticedate", noticedate));
    PlayerState s = previousState(file());
    s.LastNoticeText = lastNotice;
    s.PopupAction = QStringLiteral("play");
    Recorder r;
    r.state = &s;
    QVERIFY(LoadSettings(s, r));
    const QString text = QString::fromLatin1(notice);
    QCOMPARE(r.notices, shown ? QStringList{text} : QStringList());
    QCOMPARE(s.NoticeShowing, shown);
    QCOMPARE(s.LastNoticeText, shown ? text : lastNotice);
    QCOMPARE(s.PopupAction, shown ? QStringLiteral("http://guide.example.com/notice.htm") : QStringLiteral("play"));
    if (shown) { // the pop-up finds its state ready when it shows
        QCOMPARE(r.popupActionAtShow, QStringLiteral("http://guide.example.com/notice.htm"));
        QVERIFY(r.noticeShowingAtShow);
    }
}

void TstLoadSettings::noticeShownOncePerText()
{
    PlayerState s = previousState(file());
    Recorder r;
    r.state = &s;
    // Hourly reloads on the notice's date: once per text.
    write(SettingsText().with("notice", "First"));
    LoadSettings(s, r);
    s.NoticeShowing = false; // the pop-up closed
    LoadSettings(s, r);
    write(SettingsText().with("notice", "Second"));
    LoadSettings(s, r);
    LoadSettings(s, r);
    write(SettingsText().with("notice", "First"));
    LoadSettings(s, r);
    QCOMPARE(r.notices, (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("First")}));
}

void TstLoadSettings::scheduleCountAndResult_data()
{
    QTest::addColumn<QByteArray>("num");
    QTest::addColumn<bool>("scheduleResult");
    QTest::addColumn<qint16>("count");
    QTest::addColumn<bool>("result");
    QTest::newRow("two programmes") << QByteArray("2") << true << qint16(2) << true;
    QTest::newRow("none: still called") << QByteArray("0") << true << qint16(0) << true;
    QTest::newRow("negative") << QByteArray("-1") << true << qint16(-1) << true;
    QTest::newRow("schedule conversion fails") << QByteArray("3") << false << qint16(3) << false;
}

void TstLoadSettings::scheduleCountAndResult()
{
    QFETCH(QByteArray, num);
    QFETCH(bool, scheduleResult);
    QFETCH(qint16, count);
    QFETCH(bool, result);
    write(SettingsText().withBytes("num", num));
    PlayerState s = previousState(file());
    Recorder r;
    r.state = &s;
    r.scheduleResult = scheduleResult;
    QCOMPARE(LoadSettings(s, r), result);
    QCOMPARE(r.scheduleCalls, QList<qint16>{count});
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

QTEST_GUILESS_MAIN(TstLoadSettings)
#include "tst_loadsettings.moc"
