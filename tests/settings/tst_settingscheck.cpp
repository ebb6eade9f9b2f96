// Which downloaded files replace the settings copy, and what the load that
// follows makes of them. A file the check takes is loaded as the station wrote
// it, imperfect values included: the load takes the keys before a value it
// cannot convert and leaves that one and the rest as they were. A file it
// refuses leaves the copy byte for byte, and the load reads the old copy.
// The transfers are real: libcurl against a server on loopback.
#include "platform/download/CurlDownloader.h"
#include "settings/SettingsFetch.h"
#include "settings/SettingsCheck.h"
#include "tests/settings/QuietLoad.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransferWait.h"

#include <QTemporaryDir>
#include <QtTest>

using Reply = LoopbackHttpServer::Reply;
using testsupport::SettingsText;
using namespace std::chrono_literals;

namespace {

// How the server hands the file over.
enum class Handover { Whole, CutWithLength, CutWithoutLength };

// The copy on disk before the download: every value differs from the new file's.
SettingsText oldCopy()
{
    return SettingsText()
        .withProgrammes(1)
        .with("mmstp", "fm1").with("mmswl", "net1").with("url", "guide1").with("inivol", "10")
        .with("softvol", "0").with("notice", "通知1").with("noticeurl", "page1").with("noticedate", "2008-01-04")
        .with("n1name", "旧节目").with("n1nj", "旧主持").with("n1starttime", "10:00:00").with("n1endtime", "11:00:00")
        .with("n1week", "3");
}

// The file the station publishes now.
SettingsText newFile()
{
    return SettingsText()
        .withProgrammes(1)
        .with("mmstp", "fm2").with("mmswl", "net2").with("url", "guide2").with("notice", "通知2")
        .with("noticeurl", "page2");
}

// What a load made: the fields in the order the load writes them, whether it
// made the net radio current ("net") or left the channel alone ("kept"), then
// the programme table.
QString Describe(const StationSettings &s, bool netCurrent)
{
    QStringList table;
    for (const ScheduleEntry &e : s.Schedule)
        table << QStringLiteral("%1 %2-%3 %4/%5")
                     .arg(e.Week)
                     .arg(e.StartTime.time().toString(QStringLiteral("HH:mm:ss")),
                          e.EndTime.time().toString(QStringLiteral("HH:mm:ss")), e.ProgrammeName, e.Presenter);
    return QStringList{s.FmStreamUrl, s.NetStreamUrl, s.GuidePageUrl, QString::number(s.InitialVolume),
                       QString::number(s.LatestVersion), s.NoticeText, s.NoticeUrl,
                       s.NoticeDate.toString(QStringLiteral("yyyy-MM-dd")), QString::number(s.ScheduleCount),
                       QString::fromLatin1(netCurrent ? "net" : "kept")}
               .join(QLatin1Char(' '))
        + QStringLiteral(" | ") + table.join(QStringLiteral("; "));
}

// What the load makes of the old copy, from the settings before it.
const QString OldLoaded = QStringLiteral("fm1 net1 guide1 10 0 通知1 page1 2008-01-04 1 net | 3 10:00:00-11:00:00 旧节目/旧主持");
// ... and of the new file as the station wrote it.
const QString NewLoaded = QStringLiteral("fm2 net2 guide2 50 1 通知2 page2 2008-01-05 1 net | 1 08:00:00-08:30:00 节目1/主持人1");

} // namespace

Q_DECLARE_METATYPE(Handover)

class TstSettingsCheck : public QObject {
    Q_OBJECT

    LoopbackHttpServer server_;
    QTemporaryDir dir_;

private slots:
    void initTestCase();
    void verdictAndLoad_data();
    void verdictAndLoad();
    void everyKeyTheLoadReads_data();
    void everyKeyTheLoadReads();
    void largeTable_data();
    void largeTable();
    void stopped();
};

void TstSettingsCheck::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(server_.start(), qPrintable(server_.errorString()));
}

void TstSettingsCheck::verdictAndLoad_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<Handover>("transfer");
    QTest::addColumn<bool>("settingsFile");
    QTest::addColumn<QString>("loaded");

    const QByteArray station = newFile().bytes();
    const auto row = [](const char *name, const QByteArray &body, bool settingsFile, const QString &loaded,
                        Handover transfer = Handover::Whole) {
        QTest::newRow(name) << body << transfer << settingsFile << loaded;
    };

    row("the station's file", station, true, NewLoaded);
    // Imperfect values: the file replaces the copy, and the load ends at the
    // value it cannot convert; the keys before it are new, the rest old.
    row("inivol empty", newFile().with("inivol", "").bytes(), true,
        QStringLiteral("fm2 net2 guide2 10 0 通知1 page1 2008-01-04 1 kept | 3 10:00:00-11:00:00 旧节目/旧主持"));
    row("noticedate empty", newFile().with("noticedate", "").bytes(), true,
        QStringLiteral("fm2 net2 guide2 50 1 通知2 page2 2008-01-04 1 kept | 3 10:00:00-11:00:00 旧节目/旧主持"));
    row("num not a number", newFile().with("num", "one").bytes(), true,
        QStringLiteral("fm2 net2 guide2 50 1 通知2 page2 2008-01-05 1 kept | 3 10:00:00-11:00:00 旧节目/旧主持"));
    row("a programme ending at 24:00:00", newFile().with("n1endtime", "24:00:00").bytes(), true,
        QStringLiteral("fm2 net2 guide2 50 1 通知2 page2 2008-01-05 1 net | 0 08:00:00-00:00:00 节目1/主持人1"));
    row("an empty weekday", newFile().with("n1week", "").bytes(), true,
        QStringLiteral("fm2 net2 guide2 50 1 通知2 page2 2008-01-05 1 net | 0 08:00:00-08:30:00 节目1/主持人1"));
    row("keys the load does not read, spelt oddly",
        newFile().withLineAfter("url", "URL=guide3").withLineAfter("softvol", "Softvol =9")
            .withLineAfter("noticedate", testsupport::gbkBytes(QStringLiteral("备注=周末停播"))).bytes(),
        true, NewLoaded);
    // Code page 936's euro sign, a byte standing alone that GB18030 has not,
    // reads as the reader reads any byte it cannot decode.
    row("the code page's byte 0x80", newFile().withBytes("notice", testsupport::gbkBytes(QStringLiteral("通知")) + "2\x80").bytes(),
        true, QString(NewLoaded).replace(QStringLiteral("通知2"), QStringLiteral("通知2\uFFFD")));

    // Not a settings file: the copy stays, and the load reads it.
    row("empty", QByteArray(), false, OldLoaded);
    row("captive portal page",
        "<!DOCTYPE html>\n<html><head><title>Login</title></head><body><form action=\"/login\">"
        "[config] Please sign in</form></body></html>\n",
        false, OldLoaded);
    row("garbage", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ff00fe80"), false, OldLoaded);
    row("a byte neither code page has", QByteArray(station).replace("guide2", "guide\xff"), false, OldLoaded);
    row("a double-byte character cut in two",
        QByteArray(station).replace(testsupport::gbkBytes(QStringLiteral("通知2")),
                                    testsupport::gbkBytes(QStringLiteral("通")) + "\xd6"),
        false, OldLoaded);
    const QByteArray cut = station.left(station.indexOf("n1endtime"));
    row("cut short, with a length", cut, false, OldLoaded, Handover::CutWithLength);
    row("cut short, without a length", cut, false, OldLoaded, Handover::CutWithoutLength);
    row("no [config] header", newFile().without("[config]").bytes(), false, OldLoaded);
    row("mmswl missing", newFile().without("mmswl").bytes(), false, OldLoaded);
    row("a programme's nj missing", newFile().without("n1nj").bytes(), false, OldLoaded);
    row("fewer programmes than num", newFile().with("num", "2").bytes(), false, OldLoaded);
    row("LF line ends", QByteArray(station).replace("\r\n", "\n"), false, OldLoaded);
}

void TstSettingsCheck::verdictAndLoad()
{
    QFETCH(QByteArray, body);
    QFETCH(Handover, transfer);
    QFETCH(bool, settingsFile);
    QFETCH(QString, loaded);

    // The check alone, on the bytes that arrive.
    const QString arrived = dir_.filePath(QStringLiteral("arrived.kk"));
    {
        QFile f(arrived);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(body), body.size());
    }
    QCOMPARE(IsSettingsFile(arrived), settingsFile);

    // The download, over the last good copy.
    static int transfers = 0;
    const QByteArray path = "/settingLumo" + QByteArray::number(++transfers) + ".txt";
    Reply reply = Reply::of(200, transfer == Handover::Whole ? body : newFile().bytes());
    if (transfer != Handover::Whole) {
        reply.mode = Reply::Mode::CutOff;
        reply.cutAfter = int(body.size());
        reply.withLength = transfer == Handover::CutWithLength;
    }
    server_.setReply(path, reply);
    const QString copy = dir_.filePath(QStringLiteral("settingLumo.kk"));
    QVERIFY(oldCopy().writeTo(copy));
    CurlDownloader curl;
    curl.setTimeouts(5s, 10s);
    QCOMPARE(WaitForTransfer(FetchSettingsFile(curl, server_.url(QString::fromLatin1(path)), copy)),
             std::optional<bool>(settingsFile));
    QCOMPARE(testsupport::fileBytes(copy), settingsFile ? body : oldCopy().bytes());

    // The load that follows, from the settings an earlier load of the old
    // copy left.
    StationSettings state;
    state.FmStreamUrl = QStringLiteral("fm1");
    state.NetStreamUrl = QStringLiteral("net1");
    state.GuidePageUrl = QStringLiteral("guide1");
    state.InitialVolume = 10;
    state.LatestVersion = 0;
    state.NoticeText = QStringLiteral("通知1");
    state.NoticeUrl = QStringLiteral("page1");
    state.NoticeDate = QDateTime(QDate(2008, 1, 4), QTime(0, 0));
    state.ScheduleCount = 1;
    state.Schedule = {ScheduleEntry{3, QDateTime(ZeroDate().date(), QTime(10, 0)),
                                    QDateTime(ZeroDate().date(), QTime(11, 0)), QStringLiteral("旧节目"),
                                    QStringLiteral("旧主持")}};
    QuietLoad quiet;
    SettingsLoad load(quiet.services(), copy, 1.0);
    QSignalSpy netCurrent(&load, &SettingsLoad::NetRadioCurrent);
    load.LoadSettings(state);
    QCOMPARE(Describe(state, netCurrent.size() == 1), loaded);
    // A file the check takes never makes the load ask.
    QCOMPARE(quiet.asked(), 0);
    QCOMPARE(quiet.window.statuses, QStringList());
}

// Each key the load reads: a file without it is refused, and a load of such a
// file would have asked for it.
void TstSettingsCheck::everyKeyTheLoadReads_data()
{
    QTest::addColumn<QByteArray>("key");
    for (const QByteArray &key : SettingsText::configKeys())
        QTest::newRow(key.constData()) << key;
    for (const char *key : {"num", "n1name", "n1nj", "n1starttime", "n1endtime", "n1week", "n3name", "n3week"})
        QTest::newRow(key) << QByteArray(key);
}

void TstSettingsCheck::everyKeyTheLoadReads()
{
    QFETCH(QByteArray, key);
    const QString file = dir_.filePath(QStringLiteral("dropped.kk"));
    QVERIFY(SettingsText().withProgrammes(3).writeTo(file));
    QVERIFY(IsSettingsFile(file));
    QVERIFY(SettingsText().withProgrammes(3).without(key).writeTo(file));
    QVERIFY(!IsSettingsFile(file));

    StationSettings state;
    QuietLoad quiet;
    SettingsLoad(quiet.services(), file, 1.0).LoadSettings(state);
    QCOMPARE(quiet.asked(), 1);
}

// Large tables, with and without the name keys, judged in one reading.
void TstSettingsCheck::largeTable_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("names");
    QTest::newRow("32767 programmes") << 32767 << true;
    QTest::newRow("32767 programmes without names") << 32767 << false;
}

void TstSettingsCheck::largeTable()
{
    QFETCH(int, count);
    QFETCH(bool, names);
    const QString file = dir_.filePath(QStringLiteral("large.kk"));
    QVERIFY(SettingsText().withProgrammes(count, names ? SettingsText::Names::With : SettingsText::Names::Without)
                .writeTo(file));
    QCOMPARE(IsSettingsFile(file), names);
}

// The program quitting: a check told to stop says no, whatever the file.
void TstSettingsCheck::stopped()
{
    const QString file = dir_.filePath(QStringLiteral("stopped.kk"));
    QVERIFY(SettingsText().withProgrammes(3).writeTo(file));
    std::atomic<bool> cancel{false};
    QVERIFY(IsSettingsFile(file, &cancel));
    cancel = true;
    QVERIFY(!IsSettingsFile(file, &cancel));
}

QTEST_GUILESS_MAIN(TstSettingsCheck)
#include "tst_settingscheck.moc"
