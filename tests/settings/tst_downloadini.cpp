// The settings fetch with the real libcurl client against a real HTTP server
// on loopback: the local copy changes only by a complete 2xx transfer of a
// settings file, and a file that has not changed since is not sent again.
#include "platform/download/CurlDownloader.h"
#include "settings/SettingsFetch.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TransferWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using Reply = LoopbackHttpServer::Reply;
using namespace std::chrono_literals;

class TstDownloadini : public QObject {
    Q_OBJECT

    LoopbackHttpServer server_;
    QTemporaryDir dir_;
    // The two copies differ only in their url value, so both are valid settings files and the
    // bytes alone tell which one is on disk.
    const QByteArray oldCopy_ = settingsText("http://old.example.com/");
    const QByteArray newCopy_ = settingsText("http://new.example.com/");

    // A whole settings file as the station writes it, with one programme
    // whose name (早安) gives the GBK bytes a row spoils.
    static QByteArray settingsText(const char *guide)
    {
        return testsupport::SettingsText().with("url", guide).withProgrammes(1).with("n1name", "早安").bytes();
    }

    QString target() const { return dir_.filePath(QStringLiteral("settingLumo.kk")); }
    void writeOld()
    {
        QFile f(target());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(oldCopy_);
    }
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that is gone apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private slots:
    void initTestCase();
    void fetch_data();
    void fetch();
    void everyRequestBypassesCaches();
    void createsMissingFolder();
    void cancelEndsTransfer();
    void unchangedFileIsNotFetchedAgain_data();
    void unchangedFileIsNotFetchedAgain();
};

void TstDownloadini::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(server_.start());
    Reply ok;
    ok.body = newCopy_;
    server_.setReply("/settingLumo.txt", ok);

    Reply r;
    r.status = 500;
    r.body = "oops";
    server_.setReply("/500", r);
    // r is used again for each path, so it is reset first; otherwise a mode, status or header of
    // the previous reply would carry over.
    r = Reply{};
    r.status = 404;
    r.body = "[config]\r\nurl=http://error-page/\r\n"; // an error page must not become the settings
    server_.setReply("/404", r);
    r = Reply{};
    r.body = newCopy_;
    r.mode = Reply::Mode::CutOff;
    // The reply breaks off after 10 bytes of a longer announced body, so the transfer itself can
    // tell that it is incomplete.
    r.cutAfter = 10;
    server_.setReply("/cut", r);
    r = Reply{};
    r.mode = Reply::Mode::NeverAnswer;
    server_.setReply("/silent", r);
    r = Reply{};
    r.body = newCopy_;
    r.mode = Reply::Mode::Slow;
    r.delayMs = 200; // far longer than the 1 s bound in all
    server_.setReply("/slow", r);
    r = Reply{};
    r.status = 302;
    r.extraHeaders = "Location: /settingLumo.txt\r\n";
    server_.setReply("/moved", r);
    // Status 302 is kept from the reply before; only the target changes, from a path on this
    // server to a local file.
    r.extraHeaders = "Location: file:///etc/hostname\r\n";
    server_.setReply("/to-file", r);
    r = Reply{};
    // One byte above the limit, the smallest size that must be refused.
    r.body = QByteArray(int(CurlDownloader::MaxFileSize) + 1, 'x');
    server_.setReply("/huge", r);

    // Complete 2xx transfers of something that is not a settings file.
    r = Reply{};
    server_.setReply("/empty", r);
    // The page contains the text [config], so looking for that word anywhere in the body would not
    // be enough to tell a settings file.
    r.body = "<!DOCTYPE html>\n<html><head><title>Login</title></head><body><form action=\"/login\">"
             "[config] Please sign in</form></body></html>\n";
    server_.setReply("/portal", r);
    r.body = QByteArray("\x80\xff\xfe[config]\r\n\x00\x81", 11);
    server_.setReply("/garbage", r);
    // The connection closes in the programme table: nothing tells the transfer it was short.
    r.body = newCopy_;
    r.mode = Reply::Mode::CutOff;
    // Without a Content-Length the closing of the connection is the normal end of the body, so the
    // transfer counts as complete. Only a look at the content can refuse this file, which stops
    // just before the n1endtime key.
    r.withLength = false;
    r.cutAfter = int(newCopy_.indexOf("n1endtime"));
    server_.setReply("/cut-no-length", r);
    // The same file with its GBK text spoilt: one byte of a double-byte character.
    r = Reply{};
    r.body = newCopy_;
    // Dropping the second byte makes the first one pair with the byte that follows, so the rest of
    // the name is out of step.
    r.body.replace("\xd4\xe7", "\xd4");
    server_.setReply("/bad-gbk", r);
}

void TstDownloadini::fetch_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    // The port was free when asked for, so with no listener there the connection is refused at
    // once instead of running into the time-out.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/settingLumo.txt").arg(testsupport::freeLoopbackPort());
    QTest::newRow("success") << server_.url(QStringLiteral("/settingLumo.txt")) << true;
    QTest::newRow("redirect within http") << server_.url(QStringLiteral("/moved")) << true;
    QTest::newRow("404") << server_.url(QStringLiteral("/404")) << false;
    QTest::newRow("500") << server_.url(QStringLiteral("/500")) << false;
    QTest::newRow("refused port") << refused << false;
    QTest::newRow("never answers") << server_.url(QStringLiteral("/silent")) << false;
    QTest::newRow("slower than the bound") << server_.url(QStringLiteral("/slow")) << false;
    QTest::newRow("cut off before Content-Length") << server_.url(QStringLiteral("/cut")) << false;
    // The address given is plain http and passes as such; the limit on protocols has to hold for
    // the redirect's target as well.
    QTest::newRow("redirect to file:") << server_.url(QStringLiteral("/to-file")) << false;
    QTest::newRow("larger than any settings file") << server_.url(QStringLiteral("/huge")) << false;
    QTest::newRow("not http") << QStringLiteral("file:///etc/hostname") << false;
    QTest::newRow("empty 200") << server_.url(QStringLiteral("/empty")) << false;
    QTest::newRow("captive portal page") << server_.url(QStringLiteral("/portal")) << false;
    QTest::newRow("garbage bytes") << server_.url(QStringLiteral("/garbage")) << false;
    QTest::newRow("cut short without a length") << server_.url(QStringLiteral("/cut-no-length")) << false;
    QTest::newRow("invalid GBK") << server_.url(QStringLiteral("/bad-gbk")) << false;
    QTest::newRow("empty address") << QString() << false;
    // The address must be taken as an address and fail as one, never be read as a command-line
    // switch.
    QTest::newRow("address shaped like an option") << QStringLiteral("--output=/etc/passwd") << false;
}

void TstDownloadini::fetch()
{
    QFETCH(QString, url);
    QFETCH(bool, ok);
    // Written anew for each row, because a successful row before it left newCopy_ in place.
    writeOld();
    CurlDownloader d;
    // The silent and slow replies end at this bound. The 5 seconds allowed below leave room for a
    // busy machine and still catch a bound that is ignored.
    d.setTimeouts(1000ms, 1000ms);

    QElapsedTimer t;
    t.start();
    // An empty optional equals neither true nor false, so a wait that brings no result fails in
    // rows of both kinds.
    QCOMPARE(WaitForTransfer(FetchSettingsFile(d, url, target())), std::optional<bool>(ok));
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));

    QCOMPARE(contents(target()), ok ? newCopy_ : oldCopy_);
    // No temporary file is left behind, whatever happened.
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settingLumo.kk")});
    // Temporary files are usually readable by their owner alone. The finished copy must be
    // readable by group and others too.
    if (ok)
        QCOMPARE(QFile::permissions(target()) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::ReadOther | QFile::ReadGroup);
}

void TstDownloadini::everyRequestBypassesCaches()
{
    // The fetch rows ask for this path as well, so only the increase counts.
    const int before = server_.requestCount("/settingLumo.txt");
    CurlDownloader d;
    // After the eviction the same address is fetched twice, and both fetches must reach the
    // server: the count rises by exactly 2.
    d.evict(server_.url(QStringLiteral("/settingLumo.txt")));
    QCOMPARE(DownloadAndWait(d, server_.url(QStringLiteral("/settingLumo.txt")), target()), true);
    QCOMPARE(DownloadAndWait(d, server_.url(QStringLiteral("/settingLumo.txt")), target()), true);
    QCOMPARE(server_.requestCount("/settingLumo.txt"), before + 2);
    const auto requests = server_.requests();
    for (const auto &r : requests) {
        QCOMPARE(r.headers.value("cache-control"), QByteArray("no-cache"));
        QCOMPARE(r.headers.value("pragma"), QByteArray("no-cache"));
    }
}

void TstDownloadini::createsMissingFolder()
{
    // Neither a nor b exists yet, so two levels have to be made. They don't disturb the listings
    // in the other tests, which ask for files only.
    const QString file = dir_.filePath(QStringLiteral("a/b/settingLumo.kk"));
    CurlDownloader d;
    QCOMPARE(DownloadAndWait(d, server_.url(QStringLiteral("/settingLumo.txt")), file), true);
    QCOMPARE(contents(file), newCopy_);
}

// The program quitting during a download: the transfer ends at once, long
// before its bound, reports nothing, and the copy stays as it was.
void TstDownloadini::cancelEndsTransfer()
{
    writeOld();
    // The fetch row "never answers" may have asked for this path already, so the wait below looks
    // for a new request.
    const int before = server_.requestCount("/silent");
    Downloader::Options options;
    options.bound = std::chrono::minutes(5); // the test's own time-out comes first
    CurlDownloader d;
    std::unique_ptr<Transfer> transfer = d.start(server_.url(QStringLiteral("/silent")), target(), options);
    QSignalSpy ended(transfer.get(), &Transfer::finished);
    // Once the server has seen the request the transfer is really under way. Destroying it earlier
    // might only test one that had not begun.
    QTRY_VERIFY_WITH_TIMEOUT(server_.requestCount("/silent") > before, 20000);
    // Destroying the Transfer is how it is cancelled. The spy outlives it, so a finished signal
    // sent during destruction would still be counted.
    transfer.reset();
    QCOMPARE(ended.count(), 0);
    QCOMPARE(contents(target()), oldCopy_);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settingLumo.kk")});
}

void TstDownloadini::unchangedFileIsNotFetchedAgain_data()
{
    // The validators the server sends with its file, and whether the next
    // request names them (one that could go into no header is not kept).
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<bool>("conditional");
    const QByteArray date = "Mon, 14 Dec 2026 09:00:00 GMT";
    QTest::newRow("ETag") << QByteArray("\"v1\"") << QByteArray() << true;
    QTest::newRow("Last-Modified") << QByteArray() << date << true;
    QTest::newRow("both") << QByteArray("W/\"5f-1a2b\"") << date << true;
    QTest::newRow("neither") << QByteArray() << QByteArray() << false;
    QTest::newRow("an ETag too long to send back") << QByteArray(600, 'e') << QByteArray() << false;
    QTest::newRow("an ETag of other bytes") << QByteArray("\"\xe7\x89\x88\"") << QByteArray() << false;
}

// The server's file has not changed since the copy came: it answers 304, the
// copy stays as it is (not even written again) and the fetch counts as a
// success, one request each time. A new file comes whole, with its own
// validators; a bad body never names what the next request sends.
void TstDownloadini::unchangedFileIsNotFetchedAgain()
{
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QFETCH(bool, conditional);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("settingLumo.kk"));
    LoopbackHttpServer server;
    QVERIFY(server.start());
    Reply file = Reply::of(200, newCopy_);
    file.etag = etag;
    file.lastModified = lastModified;
    server.setReply("/settingLumo.txt", file);
    const QString url = server.url(QStringLiteral("/settingLumo.txt"));
    CurlDownloader d;
    const auto fetch = [&] { return WaitForTransfer(FetchSettingsFile(d, url, copy)); };
    const auto stamp = [&] {
        const QFileInfo info(copy);
        return std::make_pair(info.fileTime(QFileDevice::FileModificationTime), info.size());
    };
    const auto lastRequest = [&] { return server.requests().last().headers; };

    QCOMPARE(fetch(), std::optional<bool>(true));
    QCOMPARE(contents(copy), newCopy_);
    QVERIFY(!lastRequest().contains("if-none-match") && !lastRequest().contains("if-modified-since"));
    const auto fetched = stamp();
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    // Asked again: one request, naming the copy's validators.
    QTest::qWait(20); // a copy written again would show a later time
    QCOMPARE(fetch(), std::optional<bool>(true));
    QCOMPARE(server.requestCount("/settingLumo.txt"), 2);
    QCOMPARE(lastRequest().value("if-none-match"), conditional ? etag : QByteArray());
    QCOMPARE(lastRequest().value("if-modified-since"), conditional ? lastModified : QByteArray());
    QCOMPARE(contents(copy), newCopy_);
    if (conditional)
        QCOMPARE(stamp(), fetched); // not written
    // No temporary file left, nothing but the copy and the record of its validators.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), entries);
    QCOMPARE(entries.size(), conditional ? 2 : 1);
    if (!conditional)
        return;

    // A bad body, with validators of its own: the copy and its record stay.
    Reply spoilt = Reply::of(200, "<html>maintenance</html>");
    spoilt.etag = "\"maintenance\"";
    spoilt.lastModified = "Tue, 15 Dec 2026 09:00:00 GMT";
    server.setReply("/settingLumo.txt", spoilt);
    QCOMPARE(fetch(), std::optional<bool>(false));
    QCOMPARE(contents(copy), newCopy_);
    // The next request still names the copy's own validators.
    QCOMPARE(fetch(), std::optional<bool>(false));
    QCOMPARE(lastRequest().value("if-none-match"), etag);

    // A new file: it comes whole, and its validators are the next to be sent.
    Reply changed = Reply::of(200, oldCopy_);
    changed.etag = "\"v2\"";
    server.setReply("/settingLumo.txt", changed);
    QCOMPARE(fetch(), std::optional<bool>(true));
    QCOMPARE(contents(copy), oldCopy_);
    QCOMPARE(fetch(), std::optional<bool>(true));
    QCOMPARE(lastRequest().value("if-none-match"), QByteArray("\"v2\""));
    QCOMPARE(contents(copy), oldCopy_);

    // A copy changed by someone else is no longer the one the validators
    // name: it is fetched whole.
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(newCopy_);
    }
    QCOMPARE(fetch(), std::optional<bool>(true));
    QVERIFY(!lastRequest().contains("if-none-match"));
    QCOMPARE(contents(copy), oldCopy_);
}

QTEST_GUILESS_MAIN(TstDownloadini)
#include "tst_downloadini.moc"
