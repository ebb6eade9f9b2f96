// Every address the station's server sends, through every place the program
// uses it, with hostile values: the update offer and the notice (the desktop's
// opener), the guide pane at start-up and in the clock's minute handler (the
// page view), the two channels (the media player). The server and the window
// are real; the opener and the player are recording doubles at the seams.
#include "platform/CurlDownloader.h"
#include "tests/support/FakeClock.h"
#include "app/Form1.h"
#include "platform/PageView.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/SettingsText.h"
#include "tests/playback/ScriptedPlayer.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/XvfbDesktop.h"
#include "playback/fmenu.h"
#include "schedule/msgForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {
QString g_settingsHost;

// A settings copy with one address in all five places, a newer version on
// offer and a notice dated the rig's today.
QByteArray settingsWith(const QString &address)
{
    return testsupport::SettingsText()
        .with("mmstp", address)
        .with("mmswl", address)
        .with("url", address)
        .with("softvol", "2")
        .with("softdownurl", address)
        .with("noticeurl", address)
        .with("noticedate", "2026-12-14")
        .bytes();
}

QString localCopy()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/settingLumo.kk";
}

msgForm *shownNotice()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<msgForm *>(w); form && form->isVisible())
            return form;
    return nullptr;
}
} // namespace

QString BuildSettingsHost()
{
    return g_settingsHost;
}

class TstHostileAddresses : public QObject {
    Q_OBJECT
private slots:
    void everyUse_data();
    void everyUse();
};

void TstHostileAddresses::everyUse_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stream"); // what reaches the media player
    QTest::addColumn<QString>("page");   // what reaches the pane and the opener

    const QString none;
    // Rows that do reach their users, so that an empty result below means refused.
    QTest::newRow("http reaches all") << "http://127.0.0.1:9/x" << "http://127.0.0.1:9/x" << "http://127.0.0.1:9/x";
    QTest::newRow("rtsp reaches the player only") << "rtsp://127.0.0.1:9/x" << "rtsp://127.0.0.1:9/x" << none;

    QTest::newRow("file:") << "file:///etc/passwd" << none << none;
    QTest::newRow("bare path") << "/etc/passwd" << none << none;
    QTest::newRow("fd:") << "fd://3" << none << none;
    QTest::newRow("fdclose:") << "fdclose://4" << none << none;
    QTest::newRow("av:") << "av://lavfi:sine" << none << none;
    QTest::newRow("edl:") << "edl://%20;/etc/passwd" << none << none;
    QTest::newRow("memory:") << "memory://x" << none << none;
    QTest::newRow("javascript:") << "javascript:alert(1)" << none << none;
    QTest::newRow("data:") << "data:text/html,<b>x</b>" << none << none;
    QTest::newRow("smb:") << "smb://host/share" << none << none;
    QTest::newRow("relative path") << "../../etc/passwd" << none << none;
    QTest::newRow("blanks and quotes") << "http://127.0.0.1:9/a b\" 'c' $(touch x)" << none << none;
    QTest::newRow("empty") << "" << none << none;
    QTest::newRow("100 KiB") << "http://127.0.0.1:9/" + QString(100 * 1024, QLatin1Char('x')) << none << none;
}

void TstHostileAddresses::everyUse()
{
    QFETCH(QString, address);
    QFETCH(QString, stream);
    QFETCH(QString, page);

    // The first download fails (the server has no file yet), so start-up
    // loads the local copy; a play request then retries through the clock's
    // minute handler, which downloads, loads and navigates the pane again.
    QFile::remove(localCopy());
    QVERIFY(QDir().mkpath(QFileInfo(localCopy()).path()));
    {
        QFile copy(localCopy());
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(settingsWith(address));
    }
    StaticWebServer server;
    QVERIFY(server.ok());
    g_settingsHost = server.host();

    PlayerState state;
    ScriptedPlayer player;
    CurlDownloader downloader;
    ScriptedMessageBoxes boxes;
    boxes.answers = {MsgAnswer::OK, MsgAnswer::OK}; // yes to each update offer
    RecordingOpener opener;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0))};
    Form1 form{state, {player, downloader, boxes, opener, clock}};

    form.Form_Load();
    QTRY_VERIFY_WITH_TIMEOUT(form.IsLoaded(), 30000);
    QCOMPARE(form.SettingsReady, false);
    QCOMPARE(boxes.asked.size(), 1); // the update offer was made, with the address in hand
    QCOMPARE(form.WebBrowser1->pendingUrl(), page);
    form.WebBrowser1->Navigate(QStringLiteral("about:blank#before-retry"));

    QVERIFY(server.writeFile("settingLumo.txt", settingsWith(address)));
    form.img_play_MouseDown(0, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(form.SettingsReady, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(form.Settings()->busy(), false, 30000);
    QCOMPARE(boxes.asked.size(), 2);
    QCOMPARE(form.WebBrowser1->pendingUrl(), page); // the minute handler navigated again

    msgForm *notice = shownNotice();
    QVERIFY(notice);
    notice->Label1_Click();

    form.Menus()->tpgb_Click();
    form.Menus()->wldt_Click();

    // Each offer answered yes, and the notice clicked: three openings of a web address.
    const QStringList opened = page.isEmpty() ? QStringList() : QStringList{page, page, page};
    QCOMPARE(opener.opened, opened);
    QStringList urls;
    for (const QString &call : player.calls)
        if (call.startsWith(QLatin1String("url ")))
            urls << call.mid(4);
    const QStringList played{stream, stream, stream}; // the retry's play, then each channel
    QCOMPARE(urls, played);

    form.Form_QueryUnload();
    form.Form_Unload();
}

int main(int argc, char *argv[])
{
    testsupport::XvfbDesktop desktop(testsupport::XvfbDesktop::WithTray);
    if (!desktop.isRunning()) {
        qCritical("no test desktop: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    desktop.applyToThisProcess();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    TstHostileAddresses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_addresses.moc"
