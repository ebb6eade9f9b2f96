// Settings-server faults against a real loopback server and the real
// downloader, through the settings object as the program uses it: whatever the
// server does, the last good copy stays byte for byte, SettingsReady is false,
// the status line says the download failed, and the program's event loop keeps
// turning while the transfer runs.
#include "platform/download/CurlDownloader.h"
#include "tests/support/LoopbackHttpServer.h"
#include "settings/RemoteSettings.h"
#include "tests/settings/QuietLoad.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using Reply = LoopbackHttpServer::Reply;
using namespace std::chrono_literals;

namespace {

const QByteArray GoodCopy = testsupport::SettingsText().withProgrammes(1).bytes();
const QByteArray NewCopy = testsupport::SettingsText().withProgrammes(1).with("inivol", "60").bytes();

// A transfer this long must have let a 50 ms timer fire a few times.
constexpr int Bound = 1500;

} // namespace

class TestSettingsFaults : public QObject {
    Q_OBJECT
    LoopbackHttpServer server_;
    QByteArray block_; // 64 KiB of settings-like text, repeated for the large answers

private slots:
    void initTestCase();
    void fault_data();
    void fault();
};

void TestSettingsFaults::initTestCase()
{
    QVERIFY2(server_.start(), qPrintable(server_.errorString()));
    while (block_.size() < 65536)
        block_ += "n1name=" + QByteArray::number(block_.size()) + "\r\n";
    block_.truncate(65536);
    block_.replace(0, 10, "[config]\r\n");
}

void TestSettingsFaults::fault_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("slow"); // lasts until the bound: the event loop must have turned

    auto row = [this](const char *name, const Reply &r, bool slow = false) {
        const QByteArray path = "/" + QByteArray(name).replace(' ', '-');
        QTest::newRow(name) << server_.url(QString::fromLatin1(path)) << r << slow;
    };
    Reply r;
    QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/settingLumo.txt").arg(testsupport::freeLoopbackPort())
                             << Reply{} << false;
    r.mode = Reply::Mode::NeverAnswer;
    row("never answers", r, true);
    r = Reply{};
    r.status = 404;
    r.body = NewCopy; // an error page that happens to look right
    row("404", r);
    r.status = 500;
    r.body = "<h1>Internal Server Error</h1>";
    row("500", r);
    r = Reply{};
    r.status = 302;
    r.extraHeaders = "Location: /redirect-loop\r\n";
    row("redirect loop", r);
    r.extraHeaders = "Location: file:///etc/passwd\r\n";
    row("redirect to file", r);
    r = Reply{};
    r.body = NewCopy;
    r.mode = Reply::Mode::CutOff;
    r.cutAfter = int(NewCopy.indexOf("n1week"));
    row("cut with a length", r);
    r.withLength = false;
    row("cut without a length", r);
    r.withLength = true;
    r.chunked = true;
    row("chunked cut off", r);
    r = Reply{};
    r.body = block_;
    r.repeat = 800; // 50 MiB
    row("50 MB with a length", r);
    r.withLength = false;
    row("50 MB without a length", r);
    r = Reply{};
    row("empty 200", r);
    r.body = "<!DOCTYPE html><html><head><meta http-equiv=\"refresh\" content=\"0;url=http://10.0.0.1/login\">"
             "</head><body>Please log in to use the Wi-Fi.</body></html>";
    row("captive portal", r);
    r.body = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ff00fe80");
    row("garbage bytes", r);
    r = Reply{};
    r.body = NewCopy;
    r.mode = Reply::Mode::Slow;
    r.chunk = 1;
    r.delayMs = 1000;
    row("drip one byte a second", r, true);
}

void TestSettingsFaults::fault()
{
    QFETCH(QString, url);
    QFETCH(Reply, reply);
    QFETCH(bool, slow);
    const QByteArray path = QUrl(url).path().toLatin1();

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("settingLumo.kk"));
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(GoodCopy);
    }
    CurlDownloader curl;
    QuietLoad quiet;
    RemoteSettings settings(quiet.services(curl), quiet.window, quiet.window, url, copy, 1.0);
    settings.setBounds(std::chrono::milliseconds(Bound), std::chrono::milliseconds(Bound));

    // The last fetch worked: the good copy, served at the same address.
    {
        LoopbackHttpServer refusedLater; // the refused row's port, taken for this one fetch
        if (QUrl(url).port() == server_.port()) {
            server_.setReply(path, Reply::of(200, GoodCopy));
        } else {
            QVERIFY2(refusedLater.start(quint16(QUrl(url).port())), qPrintable(refusedLater.errorString()));
            refusedLater.setReply(path, Reply::of(200, GoodCopy));
        }
        bool ended = false;
        settings.refresh([&] { ended = true; });
        QVERIFY(QTest::qWaitFor([&] { return ended; }, 60000));
        QVERIFY(settings.SettingsReady());
        QCOMPARE(testsupport::fileBytes(copy), GoodCopy);
        server_.setReply(path, reply);
    }

    // The program's other work: a 50 ms timer, and how long it ever waited.
    QTimer other;
    other.setInterval(50);
    int fired = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceLast;
    connect(&other, &QTimer::timeout, this, [&] {
        ++fired;
        longestGap = std::max(longestGap, sinceLast.restart());
    });
    sinceLast.start();
    other.start();
    bool ended = false;
    settings.refresh([&] { ended = true; });
    QVERIFY(QTest::qWaitFor([&] { return ended; }, 60000));
    longestGap = std::max(longestGap, sinceLast.elapsed());
    qInfo("%s: timer fired %d times, longest wait %lld ms", QTest::currentDataTag(), fired, longestGap);

    QCOMPARE(testsupport::fileBytes(copy), GoodCopy);
    QCOMPARE(settings.SettingsReady(), false);
    QCOMPARE(quiet.window.statuses.last(), QStringLiteral("配置文件下载失败"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settingLumo.kk")});
    if (slow)
        QVERIFY2(fired >= 3, "the event loop stood still during the transfer");
}

QTEST_GUILESS_MAIN(TestSettingsFaults)
#include "tst_settingsfaults.moc"
