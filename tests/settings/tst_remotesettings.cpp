// The settings object's start: the leftovers of a transfer killed with the
// program are removed at the next start, and only they. A server whose file
// has not changed answers 304: the copy is kept and loaded, as if fetched.
#include "platform/download/CurlDownloader.h"
#include "tests/support/LoopbackHttpServer.h"
#include "settings/RemoteSettings.h"
#include "tests/settings/QuietLoad.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Serves both as the copy on disk and as the body the server sends, so one byte comparison shows
// whether a file came through whole. Its inivol is 50.
const QByteArray GoodCopy = testsupport::SettingsText().bytes();

// Truncate drops whatever the file held before. A short write counts as failure, and the file is
// closed when f goes out of scope, so callers can read it back at once.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The names written beside the copy begin with a dot, which Unix treats as hidden; without the
// Hidden flag the leftovers would not be listed. Sorting by name lets callers compare the whole
// list.
QStringList folderEntries(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test works in its own temporary folder with its own settings object. Only the kill test
// needs a second process, since SIGKILL would end the test program too.
class TestRemoteSettings : public QObject {
    Q_OBJECT
private slots:
    void startRemovesOwnLeftoversOnly_data();
    void startRemovesOwnLeftoversOnly();
    void killedDuringTransfer();
    void unchangedSettingsAreLoadedFromTheCopy();
};

// A name is removed only if it is a dot, the copy's file name, another dot and exactly six letters
// or digits: a1B2c3 goes, while a1B2c (five) and a1-2c3 (a hyphen) stay.
void TestRemoteSettings::startRemovesOwnLeftoversOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    QTest::newRow("own temporary file") << ".settingLumo.kk.a1B2c3" << true;
    QTest::newRow("another one") << ".settingLumo.kk.ZZZZZZ" << true;
    QTest::newRow("five characters") << ".settingLumo.kk.a1B2c" << false;
    QTest::newRow("seven characters") << ".settingLumo.kk.a1B2c3d" << false;
    QTest::newRow("not hidden") << "settingLumo.kk.a1B2c3" << false;
    QTest::newRow("another file's") << ".settingLumo.txt.a1B2c3" << false;
    QTest::newRow("user's backup") << "settingLumo.kk.bak" << false;
    QTest::newRow("punctuation") << ".settingLumo.kk.a1-2c3" << false;
}

// The fetch is made to fail, so the clean-up has to happen without a successful download, and the
// copy must come through untouched.
void TestRemoteSettings::startRemovesOwnLeftoversOnly()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("settingLumo.kk"));
    QVERIFY(write(copy, GoodCopy));
    QVERIFY(write(dir.filePath(name), "half a file"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // This name would match in the data folder itself; it must survive because the clean-up does
    // not go down into subfolders.
    QVERIFY(write(dir.filePath(QStringLiteral("sub/.settingLumo.kk.a1B2c3")), "not in the data folder"));

    CurlDownloader curl;
    QuietLoad quiet;
    const QString refused = QStringLiteral("http://127.0.0.1:%1/settingLumo.txt").arg(testsupport::freeLoopbackPort());
    RemoteSettings settings(quiet.services(curl), quiet.window, quiet.window, refused, copy, 1.0);
    bool started = false;
    // The end of the start is reported through the callback, so the test waits on the flag while
    // the event loop runs.
    settings.start([&] { started = true; });
    QTRY_VERIFY_WITH_TIMEOUT(started, 30000);
    QCOMPARE(quiet.window.statuses, QStringList{QStringLiteral("配置文件下载失败")});
    QCOMPARE(QFile::exists(dir.filePath(name)), !removed);
    QCOMPARE(testsupport::fileBytes(copy), GoodCopy);
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("sub/.settingLumo.kk.a1B2c3"))));
}

void TestRemoteSettings::killedDuringTransfer()
{
    // A server that drips its answer; the start is killed while it drips.
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    LoopbackHttpServer::Reply drip;
    drip.body = GoodCopy;
    drip.mode = LoopbackHttpServer::Reply::Mode::Slow;
    // One byte every 200 ms makes 100 bytes last 20 seconds, which leaves time to find the
    // temporary file and kill the helper in mid-transfer.
    drip.chunk = 1;
    drip.delayMs = 200;
    server.setReply("/settingLumo.txt", drip);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("settingLumo.kk"));
    // An inivol of 40 against the served 50 makes the old copy differ from the new file, so a
    // replaced copy would show in the comparison.
    const QByteArray oldCopy = testsupport::SettingsText().with("inivol", "40").bytes();
    QVERIFY(write(copy, oldCopy));

    const QString helper = QStringLiteral(LUMO_BINARY_DIR "/tests/settings_start_helper");
    QProcess start;
    start.start(helper, {server.url(QStringLiteral("/settingLumo.txt")), copy});
    QVERIFY(start.waitForStarted(10000));
    // Wait until the transfer has written into its temporary file.
    const QDeadlineTimer deadline(30000);
    QString temp;
    // Ends when the file is found, when 30 seconds are over or when the helper exits early. An
    // empty file does not count, as it may exist before the first byte arrives.
    while (temp.isEmpty() && !deadline.hasExpired() && start.state() == QProcess::Running) {
        for (const QString &name : folderEntries(dir.path())) {
            if (name.startsWith(QLatin1String(".settingLumo.kk.")) && QFileInfo(dir.filePath(name)).size() > 0)
                temp = name;
        }
        if (temp.isEmpty())
            QTest::qWait(20);
    }
    QVERIFY2(!temp.isEmpty(), "the transfer never wrote its temporary file");
    ::kill(pid_t(start.processId()), SIGKILL);
    QVERIFY(start.waitForFinished(10000));
    // Death by a signal is reported as a crash; a normal exit would mean the helper finished
    // before the kill.
    QCOMPARE(start.exitStatus(), QProcess::CrashExit);

    // The copy is whole and the leftover is there, until the next start.
    QCOMPARE(testsupport::fileBytes(copy), oldCopy);
    QCOMPARE(folderEntries(dir.path()), (QStringList{temp, QStringLiteral("settingLumo.kk")}));

    QProcess next;
    // With a 404 the second start brings no new file, so the leftover's disappearance is the
    // start's own doing.
    server.setReply("/settingLumo.txt", LoopbackHttpServer::Reply::of(404, "gone"));
    next.start(helper, {server.url(QStringLiteral("/settingLumo.txt")), copy});
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.readAllStandardOutput().trimmed(), QStringLiteral("配置文件下载失败").toUtf8());
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("settingLumo.kk")});
    QCOMPARE(testsupport::fileBytes(copy), oldCopy);
}

void TestRemoteSettings::unchangedSettingsAreLoadedFromTheCopy()
{
    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    LoopbackHttpServer::Reply file = LoopbackHttpServer::Reply::of(200, GoodCopy);
    file.etag = "\"lumo-1\"";
    file.lastModified = "Mon, 14 Dec 2026 09:00:00 GMT";
    server.setReply("/settingLumo.txt", file);
    const QString url = server.url(QStringLiteral("/settingLumo.txt"));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("settingLumo.kk"));
    const QString guide = QStringLiteral("http://guide.example.com/index.htm"); // the file's
    // A fresh QFileInfo on each call reads the time from disk instead of a cached value.
    const auto written = [&] { return QFileInfo(copy).fileTime(QFileDevice::FileModificationTime); };
    const auto requests = [&] { return server.requestCount("/settingLumo.txt"); };

    // Declared outside the block because it serves both settings objects and must outlive them.
    CurlDownloader curl;
    {
        QuietLoad quiet;
        RemoteSettings settings(quiet.services(curl), quiet.window, quiet.window, url, copy, 1.0);
        // Attached before the start, so the first load is counted too.
        QSignalSpy loaded(&settings, &RemoteSettings::Loaded);
        bool done = false;
        settings.start([&] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        QCOMPARE(requests(), 1);
        QCOMPARE(settings.Station().GuidePageUrl, guide);
        const QDateTime fetched = written();

        // The hourly refresh: one request, answered 304; the copy is loaded
        // again as it is, and the status line says what a download says.
        for (int refresh = 1; refresh <= 2; ++refresh) {
            // Still true from the previous operation; without the reset the wait below would pass
            // at once.
            done = false;
            settings.refresh([&] { done = true; });
            QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
            QCOMPARE(requests(), 1 + refresh);
            QCOMPARE(server.requests().last().headers.value("if-none-match"), QByteArray("\"lumo-1\""));
            QVERIFY(settings.SettingsReady());
            QCOMPARE(loaded.count(), 1 + refresh);
            // An unchanged modification time shows that the 304 did not rewrite the copy, even
            // with the same bytes.
            QCOMPARE(written(), fetched);
        }
        // One for the start and one for each of the two refreshes.
        QCOMPARE(quiet.window.statuses, QStringList(3, QStringLiteral("Init..ok")));
        QCOMPARE(testsupport::fileBytes(copy), GoodCopy);
    }

    // The program started again: its first fetch is answered 304 too, and
    // the settings it loads are the copy's.
    QuietLoad quiet;
    RemoteSettings settings(quiet.services(curl), quiet.window, quiet.window, url, copy, 1.0);
    bool done = false;
    settings.start([&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    // One first fetch, two refreshes and this start make four.
    QCOMPARE(requests(), 4);
    QCOMPARE(server.requests().last().headers.value("if-modified-since"), QByteArray("Mon, 14 Dec 2026 09:00:00 GMT"));
    QVERIFY(settings.SettingsReady());
    QCOMPARE(settings.Station().GuidePageUrl, guide);
    QCOMPARE(quiet.window.statuses, QStringList{QStringLiteral("Init..ok")});
    QCOMPARE(testsupport::fileBytes(copy), GoodCopy);
    // The validators file stays beside the copy between runs. Its ending has ten characters, not
    // six, so the clean-up at the start does not take it for a leftover.
    QCOMPARE(folderEntries(dir.path()), (QStringList{QStringLiteral(".settingLumo.kk.validators"), QStringLiteral("settingLumo.kk")}));
}

QTEST_GUILESS_MAIN(TestRemoteSettings)
#include "tst_remotesettings.moc"
