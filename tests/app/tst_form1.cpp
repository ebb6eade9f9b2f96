// The main window on a real desktop (Xvfb with a tray host): start-up state,
// centring, a failed settings download, an offline play with no address, the
// tray's notifications (quick middle clicks on the docked icon among them),
// the hot spots and shutdown. Settings come from a real web server on loopback.
#include "controls/buttonex/ButtonEx.h"
#include "app/Form1.h"
#include "tests/support/Form1Rig.h"
#include "shell/Form2.h"
#include "platform/desktop/HotSpot.h"
#include "tests/support/IcecastStation.h"
#include "platform/page/LazyPageView.h"
#include "playback/PlaybackController.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/SettingsText.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"
#include "playback/fmenu.h"
#include "schedule/msgForm.h"
#include "schedule/NoticePopup.h"
#include "shell/modSystray.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

namespace {
// Host and port that BuildSettingsHost hands to the program. Set it before load() runs; init()
// does not reset it, so a test that leaves it alone inherits the previous test's host, whose
// server may already be gone.
QString g_settingsHost;

// The settings file as the station writes it, its addresses on a closed port.
QByteArray settingsText(const QString &noticeDate, int softvol = 1,
                        const QString &netStream = QStringLiteral("http://127.0.0.1:9/net.mp3"))
{
    // The stream, guide, set-up and notice addresses share port 9, so a test that follows one gets
    // a refusal instead of real traffic. Only the net stream, the version number and the notice
    // date vary between callers.
    return testsupport::SettingsText()
        .with("mmstp", "http://127.0.0.1:9/fm.mp3")
        .with("mmswl", netStream)
        .with("url", "http://127.0.0.1:9/guide.html")
        .with("softvol", QString::number(softvol))
        .with("softdownurl", "http://127.0.0.1:9/setup.html")
        .with("noticeurl", "http://127.0.0.1:9/notice.html")
        .with("noticedate", noticeDate)
        .bytes();
}

// Where the program keeps its copy of the settings; startUpState checks that SettingsFile() names
// the same path. main() turns on the test mode of QStandardPaths first, so this is not the user's
// own data folder.
QString localCopy()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/settingLumo.kk";
}

// Answers questions as a person would, and notes whether the tray icon was
// already there when each question came.
class WatchingBoxes final : public MessageBoxes {
public:
    // Supplies the prepared answers and records each question; the tests read its `asked` list.
    ScriptedMessageBoxes script;
    // One entry per question, in the order asked, so an index here matches the same index in
    // script.asked.
    QList<bool> trayShownWhenAsked;
    // Must be set between building the rig and calling load(). While it is null each question
    // records false, which looks just like "no icon yet".
    const Form1 *form = nullptr;
    MsgAnswer ask(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon, QWidget *owner) override
    {
        // Noted before the question is passed on, so the entry shows the tray as it was when the
        // question arrived and not after the answer took effect.
        trayShownWhenAsked.append(form && form->Systray()->TrayIconShown());
        return script.ask(text, title, buttons, icon, owner);
    }
};

// How wide the ink of a text is: the columns between the first and the last
// painted pixel.
int inkWidth(const QImage &image)
{
    // -1 means no painted column so far. Columns are walked from left to right, so the first hit
    // fixes `first` and each later one moves `last`.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) != 0) {
                if (first < 0)
                    first = x;
                last = x;
                // One painted pixel settles the column, so the remaining rows need no look.
                break;
            }
    // Both ends count: ink in columns 10 to 14 gives 14 - 10 + 1 = 5. Without the test for -1 an
    // empty image would come out as 1 instead of 0.
    return first < 0 ? 0 : last - first + 1;
}

// The ink of what a label shows.
int labelInk(QLabel *label)
{
    // The image is exactly as large as the label, so text running past the label's edge is lost
    // here while plainInk still counts it. Callers must make sure that the text fits before
    // comparing the two.
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground leaves the window background out, so the image
    // stays transparent wherever the label paints nothing and inkWidth can go by alpha alone.
    label->render(&image, {}, {}, QWidget::DrawChildren);
    return inkWidth(image);
}

// The ink of the text drawn character for character in the label's font.
int plainInk(const QString &text, const QFont &font)
{
    // A fixed canvas: a text wider than the 790 px right of its starting point would be cut off
    // and measured too short.
    QImage image(800, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // This overload of drawText knows no markup, which makes it the yardstick for "shown as
    // written". The point is the left end of the baseline; starting at 10 leaves room for a glyph
    // that reaches left of its origin.
    painter.drawText(QPoint(10, 30), text);
    painter.end();
    return inkWidth(image);
}

using Rig = Form1Rig<WatchingBoxes>;

// What an X11 window manager reads from a window: the named properties
// (xprop) and its attributes (xwininfo).
QByteArray x11Look(WId window, const QStringList &properties)
{
    QByteArray look;
    for (const auto &[program, args] :
         {std::pair{QStringLiteral("xprop"), QStringList{"-id", QString::number(window)} + properties},
          std::pair{QStringLiteral("xwininfo"), QStringList{"-id", QString::number(window)}}}) {
        QProcess tool;
        tool.start(program, args);
        if (!tool.waitForFinished(5000))
            return {};
        look += tool.readAllStandardOutput();
    }
    return look;
}
} // namespace

// Defined outside the unnamed namespace so that the program's code can link to it. It reads the
// variable at the time of the call, which lets each test choose its own server; startUpState shows
// the result built into SettingsUrl().
QString BuildSettingsHost()
{
    return g_settingsHost;
}

class TstForm1 : public QObject {
    Q_OBJECT
public:
    explicit TstForm1(const testsupport::XvfbDesktop &desktop) : m_desktop(desktop) {}

private slots:
    // Qt Test runs this before each test function and each data row. A copy left by an earlier
    // download would otherwise supply settings to a test that expects none.
    void init()
    {
        QFile::remove(localCopy());
    }

    // The good case: the download succeeds, and the state is read straight after load() with no
    // user action in between.
    void startUpState()
    {
        StaticWebServer server;
        QVERIFY(server.ok());
        QVERIFY(server.writeFile("settingLumo.txt", settingsText("2026-12-13")));
        g_settingsHost = server.host();

        Rig rig;
        QVERIFY(rig.load());

        // Exactly one request: start-up must not fetch the settings twice.
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 1);
        QCOMPARE(rig.settings.SettingsUrl(), "http://" + server.host() + "/settingLumo.txt");
        QCOMPARE(rig.settings.CurrentVersion(), 1.0);
        QCOMPARE(rig.settings.SettingsFile(), localCopy());
        QCOMPARE(rig.settings.SettingsReady(), true);
        QCOMPARE(rig.playback.nplay, qint16(0));
        QCOMPARE(rig.form.nshow, qint16(0));
        QCOMPARE(rig.form.Label5->text(), QStringLiteral("Init..ok"));
        QCOMPARE(rig.form.Label6->text(), QStringLiteral("无连接"));
        QCOMPARE(rig.form.Label8->text(), QStringLiteral("00:00"));
        QCOMPARE(rig.settings.Station().NetStreamUrl, QStringLiteral("http://127.0.0.1:9/net.mp3"));
        QCOMPARE(rig.playback.CurrentStreamUrl(), rig.settings.Station().NetStreamUrl);
        QCOMPARE(rig.settings.Station().NoticeText, QStringLiteral("今晚八点特别节目"));
        // The only one of these four timers that runs after start-up; the three playback timers
        // must still be idle, since nothing is playing.
        QVERIFY(rig.form.Timerini->isActive());
        QCOMPARE(rig.form.Timerini->interval(), 9000);
        QVERIFY(!rig.playback.Timer2()->isActive());
        QVERIFY(!rig.playback.Timer4()->isActive());
        QVERIFY(!rig.playback.Timerbuff()->isActive());
        QCOMPARE(rig.player.volume(), 50);
        QVERIFY(rig.form.CursorHandle.has_value());
        QVERIFY(rig.form.Systray()->TrayIconShown());
        // The program starts in the tray with its window hidden, which agrees with nshow being 0
        // above.
        QVERIFY(!rig.form.isVisible());
        QVERIFY(rig.boxes.script.asked.isEmpty());
        QCOMPARE(rig.form.WebBrowser1->pendingUrl(), QStringLiteral("http://127.0.0.1:9/guide.html"));
        QVERIFY(!rig.form.WebBrowser1->isLoaded()); // no web engine while hidden
        // Setting the address never starts playback by itself.
        rig.player.setUrl(rig.settings.Station().NetStreamUrl);
        // Lets the event loop turn for 200 ms, so that a start queued by setUrl would have time to
        // show itself.
        QTest::qWait(200);
        QVERIFY(rig.player.playState() != PlayState::Playing);
    }

    void centring()
    {
        // At 15 twips a pixel the 349 by 281 window measures 5235 by 4215 twips. (15360 - 5235) /
        // 2 = 5062.5 and (11520 - 4215) / 2 = 3652.5; both halves are expected to go down.
        QCOMPARE(Form1::CentredPlaceTwips(15360, 11520), QPoint(5062, 3652));
        // A fraction is settled before the halving: 15360.4 gives the same 5062 as 15360, although
        // halving it directly would give 5062.7. 11520.6 counts as 11521, and (11521 - 4215) / 2 =
        // 3653.
        QCOMPARE(Form1::CentredPlaceTwips(15360.4, 11520.6), QPoint(5062, 3653));

        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        // 5062 / 15 = 337.47 and 3652 / 15 = 243.47, both taken down to the whole pixel.
        QCOMPARE(rig.form.pos(), QPoint(337, 243)); // 5062 and 3652 twips, to the pixel
        QCOMPARE(rig.form.size(), QSize(349, 281));
    }

    // The main window and the notice as the window manager and the shell see
    // them on X11: the application's id for the shell, out of the task bar
    // and transient for nothing (Qt's tool windows are transient for an
    // unmapped group leader, which mutter calls invalid); the notice past the
    // window manager, never taking the keyboard, with an alpha channel for
    // its unrevealed part.
    void windowsAsTheWindowManagerSeesThem()
    {
        const QString desktopFile = QGuiApplication::desktopFileName();
        QGuiApplication::setDesktopFileName(QStringLiteral("org.lumo.Player"));
        const auto restore = qScopeGuard([&] { QGuiApplication::setDesktopFileName(desktopFile); });
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        rig.form.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.form));
        const QByteArray main = x11Look(rig.form.winId(), {"WM_CLASS", "_GTK_APPLICATION_ID",
                                                           "_KDE_NET_WM_DESKTOP_FILE", "WM_TRANSIENT_FOR",
                                                           "_NET_WM_STATE"});
        QVERIFY2(main.contains("WM_CLASS(STRING) = \"" + QCoreApplication::applicationName().toUtf8()
                               + "\", \"org.lumo.Player\""), main);
        QVERIFY2(main.contains("_GTK_APPLICATION_ID(UTF8_STRING) = \"org.lumo.Player\""), main);
        QVERIFY2(main.contains("_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = \"org.lumo.Player\""), main);
        QVERIFY2(main.contains("WM_TRANSIENT_FOR:  not found"), main);
        QVERIFY2(main.contains("_NET_WM_STATE_SKIP_TASKBAR") && main.contains("_NET_WM_STATE_SKIP_PAGER"), main);

        ScriptedMessageBoxes boxes;
        msgForm notice(boxes);
        notice.Form_Load();
        notice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
        const QByteArray look = x11Look(notice.winId(), {"WM_HINTS", "WM_TRANSIENT_FOR"});
        QVERIFY2(look.contains("Override Redirect State: yes"), look);
        QVERIFY2(look.contains("Client accepts input or input focus: False"), look);
        QVERIFY2(look.contains("WM_TRANSIENT_FOR:  not found"), look);
        QVERIFY2(look.contains("Depth: 32"), look);

        // F6 hands the keyboard to the notice all the same: the user asked.
        notice.takeKeyboard();
        QTRY_COMPARE_WITH_TIMEOUT(QProcess::execute(QStringLiteral("sh"), {"-c", QStringLiteral(
            "test \"$(xdotool getwindowfocus)\" = %1").arg(notice.winId())}), 0, 5000);
    }

    // Two stages in one test: start-up falls back on the copy on disk, then a press on play
    // fetches the settings again, now that the server has them.
    void failedDownloadLoadsLocalCopyAndRetriesOnPlay()
    {
        {
            // The inner block closes the file, and so flushes it, before the rig reads it.
            QFile copy(localCopy());
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(settingsText("2026-12-13"));
        }
        StaticWebServer server;
        QVERIFY(server.ok());
        g_settingsHost = server.host(); // up, but without the file: 404

        Rig rig;
        QVERIFY(rig.load());
        // Stays false although the copy was loaded: it reports a successful download, not the
        // presence of settings. That is what makes play try again below.
        QCOMPARE(rig.settings.SettingsReady(), false);
        QCOMPARE(rig.form.Label5->text(), QStringLiteral("配置文件下载失败"));
        QCOMPARE(rig.settings.Station().NetStreamUrl, QStringLiteral("http://127.0.0.1:9/net.mp3"));
        QVERIFY(rig.form.Systray()->TrayIconShown());

        // The same server now has the file, so the next request succeeds where the first one got a
        // 404.
        QVERIFY(server.writeFile("settingLumo.txt", settingsText("2026-12-13")));
        rig.form.img_play_MouseDown(0, 0, 0, 0);
        // The address reaches the player only after the new download, so the event loop has to run
        // until it arrives.
        QTRY_COMPARE_WITH_TIMEOUT(rig.player.url(), rig.settings.Station().NetStreamUrl, 20000);
        // One request from start-up and one from the press on play.
        QCOMPARE(server.requestsFor("/settingLumo.txt"), 2);
        QCOMPARE(rig.settings.SettingsReady(), true);
    }

    // Offline on a first start: no settings, no copy of them, so no address.
    // A play request stands (the mark lit, the desktop told Playing) and
    // waits for a load that brings one; the status line says it waits.
    void offlinePlayWaitsForAnAddress()
    {
        g_settingsHost = QStringLiteral("127.0.0.1:%1").arg(testsupport::freeLoopbackPort()); // refused
        Rig rig;
        QVERIFY(rig.load());
        QCOMPARE(rig.settings.SettingsReady(), false);
        QCOMPARE(rig.settings.Station().NetStreamUrl, QString());
        QCOMPARE(rig.form.Label6->text(), QStringLiteral("无连接"));

        rig.form.img_play_MouseDown(0, 0, 0, 0);
        QCOMPARE(rig.playback.nplay, qint16(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig.form.Label6->text(), QStringLiteral("等待"), 20000);
        QCOMPARE(rig.player.url(), QString());

        rig.form.img_stop_MouseDown(0, 0, 0, 0);
        QCOMPARE(rig.playback.nplay, qint16(0));
        QCOMPARE(rig.form.Label6->text(), QStringLiteral("停止"));
    }

    // Two middle clicks on the docked icon, as quick as a user gives them:
    // the second press comes within the double-click time, where the toolkit
    // reports a double click (which it maps for the left button only). It is
    // a press all the same: play, then stop.
    void quickMiddleClicksOnTheXEmbedIcon_data()
    {
        QTest::addColumn<int>("delayMs");
        QTest::newRow("0.05 s apart") << 50;
        QTest::newRow("0.15 s apart") << 150;
        QTest::newRow("0.4 s apart") << 400;
    }
    void quickMiddleClicksOnTheXEmbedIcon()
    {
        QFETCH(int, delayMs);
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        const std::optional<QPoint> icon = m_desktop.waitForTrayIcon(15000);
        QVERIFY(icon);
        QList<qint16> requests;
        connect(&rig.playback, &PlaybackController::RequestChange, this, [&](qint16 nplay) { requests << nplay; });
        QVERIFY(m_desktop.xdotool({"mousemove", QString::number(icon->x()), QString::number(icon->y()), "click",
                                   "--repeat", "2", "--delay", QString::number(delayMs), "2"}).ok());
        QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 2, 10000);
        QCOMPARE(requests, (QList<qint16>{1, 0}));
        QVERIFY(!rig.form.isVisible()); // a middle click leaves the window alone
    }

    void updateQuestionComesBeforeTheTrayIcon()
    {
        StaticWebServer server;
        QVERIFY(server.ok());
        // softvol 2 is above the program's own version of 1.0, and that brings up the update
        // question. The other tests keep the default of 1 and are not asked.
        QVERIFY(server.writeFile("settingLumo.txt", settingsText("2026-12-13", 2)));
        g_settingsHost = server.host();

        Rig rig;
        // Has to come before load(), because the question is asked during start-up.
        rig.boxes.form = &rig.form;
        rig.boxes.script.answers = {MsgAnswer::OK};
        QVERIFY(rig.load());
        QCOMPARE(rig.boxes.script.asked.size(), 1);
        QCOMPARE(rig.boxes.script.asked[0].text, QStringLiteral("已检测到最新版本Lumo网络播放器,是否立刻下载?"));
        // A single question, and no icon in the tray when it came; the last check of this test
        // finds the icon there once load() is done.
        QCOMPARE(rig.boxes.trayShownWhenAsked, QList<bool>{false});
        // The OK opens the address given as softdownurl in the settings.
        QCOMPARE(rig.opener.opened, QStringList{"http://127.0.0.1:9/setup.html"});
        QVERIFY(rig.form.Systray()->TrayIconShown());
    }

    // Each row feeds a list of notification numbers to a fresh window, then states whether the
    // window shows and what nshow and nplay hold at the end.
    void trayNotifications_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qint16>("nshow");
        QTest::addColumn<qint16>("nplay");
        QTest::newRow("left press shows") << QList<int>{513} << true << qint16(1) << qint16(0);
        // 513 shows the window, 514 changes nothing, and the second 513 hides it, so nshow goes 0,
        // 1, 0.
        QTest::newRow("second left press hides") << QList<int>{513, 514, 513} << false << qint16(0) << qint16(0);
        // The first 513 shows the window. If 515 toggled as well, the row would end hidden with
        // nshow 0.
        QTest::newRow("double click toggles once") << QList<int>{513, 514, 515, 514} << true << qint16(1) << qint16(0);
        QTest::newRow("moves and releases ignored") << QList<int>{512, 514, 517, 518, 520, 521}
                                                    << false << qint16(0) << qint16(0);
        // A tray radio's middle click: play, and again: stop.
        QTest::newRow("middle press plays") << QList<int>{519, 520} << false << qint16(0) << qint16(1);
        // 519 sets nplay to 1, 520 leaves it alone, and the second 519 sets it back to 0; the
        // window stays hidden throughout.
        QTest::newRow("second middle press stops") << QList<int>{519, 520, 519} << false << qint16(0) << qint16(0);
    }
    void trayNotifications()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(bool, shown);
        QFETCH(qint16, nshow);
        QFETCH(qint16, nplay);
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        // The number travels in the third argument, where a mouse move would carry its x. The
        // results are compared without waiting, so the handler must act before it returns.
        for (int n : numbers)
            rig.form.Form_MouseMove(0, 0, float(n), 0);
        QCOMPARE(rig.form.isVisible(), shown);
        QCOMPARE(rig.form.nshow, nshow);
        QCOMPARE(rig.playback.nplay, nplay);
    }

    void rightPressPopsTheTrayMenu()
    {
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        QMenu *menu = rig.form.Menus()->menu();
        rig.form.Form_MouseMove(0, 0, 516, 0);
        // Waits with the event loop running, so the menu may open after the handler has returned.
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 3000);
        // An open pop-up menu grabs mouse and keyboard, so it is closed before the test goes on.
        menu->hide();
        QVERIFY(!rig.form.isVisible());
    }

    void hotSpots()
    {
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        // Start-up leaves the window hidden, so the tray's left press brings it up before the
        // marks are clicked.
        rig.form.Form_MouseMove(0, 0, 513, 0);
        QVERIFY(rig.form.isVisible());

        // The title strip: another button shows the contact box, nothing else.
        QTest::mouseClick(rig.form.Image2, Qt::RightButton);
        QCOMPARE(rig.boxes.script.asked.size(), 1);
        QCOMPARE(rig.boxes.script.asked[0].title, QStringLiteral("INFO"));
        // Only the opening words are compared, so the contact details after them can change
        // freely.
        QVERIFY(rig.boxes.script.asked[0].text.startsWith(QStringLiteral("Lumo电台业务合作.电话：")));
        QCOMPARE(rig.boxes.script.asked[0].icon, MsgIcon::Information);
        // Still 1: the click on the strip did not hide the window.
        QCOMPARE(rig.form.nshow, qint16(1));

        // The brand mark opens About and keeps the main window disabled until it closes.
        QTest::mouseClick(rig.form.Image1, Qt::LeftButton);
        QVERIFY(rig.form.About()->Loaded() && rig.form.About()->Loaded()->isVisible());
        QVERIFY(!rig.form.isEnabled());
        // Disabling the main window disables its child widgets too, so Qt does not deliver this
        // click to the play mark.
        QTest::mouseClick(rig.form.img_play, Qt::LeftButton); // ignored while disabled
        QCOMPARE(rig.playback.nplay, qint16(0));
        QTest::mousePress(rig.form.About()->Loaded(), Qt::LeftButton, {}, QPoint(5, 370));
        // Loaded() goes back to null once About is gone; the wait allows for a window that is
        // deleted from the event loop.
        QTRY_VERIFY(rig.form.About()->Loaded() == nullptr);
        QVERIFY(rig.form.isEnabled());

        // The hide mark hides; the tray's next left press shows again.
        QTest::mouseClick(rig.form.Image3, Qt::LeftButton);
        QVERIFY(!rig.form.isVisible());
        // nshow has to follow the hide mark as well. If it stayed 1, the tray's next left press
        // would take the window for shown and hide it again.
        QCOMPARE(rig.form.nshow, qint16(0));
        rig.form.Form_MouseMove(0, 0, 513, 0);
        QVERIFY(rig.form.isVisible());
    }

    void shutdownReleasesCursorPlayerAndIcon()
    {
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        QVERIFY(rig.form.CursorHandle.has_value());
        QVERIFY(rig.form.Systray()->TrayIconShown());
        // The two steps of closing, called by hand in the order they belong: the query first, then
        // the unload whose effects are checked below.
        rig.form.Form_QueryUnload();
        rig.form.Form_Unload();
        QVERIFY(!rig.form.Systray()->TrayIconShown());
        QVERIFY(!rig.form.CursorHandle.has_value());
        QVERIFY(!rig.form.Timerini->isActive());
        QVERIFY(rig.form.IsUnloaded());
    }

    // 退出 ends the program whatever windows are open: here with the notice
    // pop-up up, which declines to be closed (it fades out instead).
    void exitEndsTheProgramWithAPopUpShowing()
    {
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        rig.program.popup.show(QStringLiteral("今晚八点特别节目"));
        QVERIFY(rig.program.popup.form()->isVisible());

        // The zero timer runs the click from inside exec(). Called directly it would come too
        // early, because a quit has no effect before the event loop has started.
        QTimer::singleShot(0, &rig.form, [&] { rig.form.Menus()->unloadb_Click(); });
        QTimer stuck; // a program that did not end
        stuck.setSingleShot(true);
        // If the program does not end, exec() returns 99 after 30 seconds and the comparison with
        // 0 fails, instead of the test run hanging.
        connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        stuck.start(30000);
        // main() turns off quitting on the last closed window, so a return of 0 comes from the
        // menu entry and not from a window that happened to close.
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!rig.form.Systray()->TrayIconShown());
        QVERIFY(rig.form.IsUnloaded());
    }

    // Between two titles the information line names the station's site, in
    // capitals and whole: it fits the line in the window's own font.
    void siteAddressFitsTheInformationLine()
    {
        g_settingsHost = QStringLiteral("127.0.0.1:9");
        Rig rig;
        QVERIFY(rig.load());
        // The timer's handler is called directly, which saves waiting for the timer to run out.
        rig.playback.Timer4_Timer();
        QCOMPARE(rig.form.Label5->text(), QStringLiteral("HTTP://LUMO.EXAMPLE/"));
        // Measured in the label's own font, so a change of font or of the label's width that would
        // cut the address off fails here.
        const int advance = rig.form.Label5->fontMetrics().horizontalAdvance(rig.form.Label5->text());
        QVERIFY2(advance <= rig.form.Label5->width(),
                 qPrintable(QStringLiteral("%1 px wide in a %2 px line").arg(advance).arg(rig.form.Label5->width())));
        // The mask drops the vertical flags, which are not the point of this check.
        QCOMPARE(rig.form.Label5->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }

    // Titles from the stream and texts from the settings are shown as they
    // are written: markup in them is text, not formatting.
    void stationTextsShowAsWritten_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("bold tag") << QStringLiteral("Song <b>x</b>");
        QTest::newRow("entity") << QStringLiteral("AC/DC &lt;3");
        QTest::newRow("picture tag") << QStringLiteral("<img src=x>");
        QTest::newRow("italic Chinese") << QStringLiteral("<i>新闻</i>");
    }
    void stationTextsShowAsWritten()
    {
        QFETCH(QString, title);
        // The station is started once and serves the later rows too; each row only replaces its
        // settings file and its title.
        if (!m_station) {
            m_station = std::make_unique<IcecastStation>();
            QVERIFY2(m_station->ok(), qPrintable(m_station->errorString()));
        }
        // The same station serves the settings and the stream, and the settings name the stream,
        // so play ends up at the mount whose title is set below.
        const QString net = m_station->url(IcecastStation::NetMount);
        QVERIFY(m_station->writeWebFile("settingLumo.txt", settingsText("2026-12-13", 1, net)));
        QVERIFY(m_station->setTitle(IcecastStation::NetMount, title));
        g_settingsHost = QStringLiteral("127.0.0.1:%1").arg(m_station->port());

        Rig rig;
        QVERIFY(rig.load());
        QCOMPARE(rig.playback.CurrentStreamUrl(), net);
        rig.form.img_play_MouseDown(0, 0, 0, 0);
        // The title comes with the stream, so the test waits until the player reports it; before
        // that value_or turns the missing value into an empty text.
        QTRY_COMPARE_WITH_TIMEOUT(rig.player.getItemInfo(QStringLiteral("Title")).value_or(QString()), title, 15000);
        // Once the title is in, the next Playing report puts it in the line.
        rig.playback.A1_PlayStateChange(PlayState::Playing);
        const QString line = QStringLiteral("标题：") + title;
        QCOMPARE(rig.form.Label5->text(), line);
        // text() returns the string as it was set even when a label formats it, so the comparison
        // above proves nothing about markup. The ink does: a label that read "<b>x</b>" as
        // formatting would paint only the x and come out much narrower.
        const int expected = plainInk(line, rig.form.Label5->font());
        QVERIFY(expected < rig.form.Label5->width()); // nothing cut off to compare
        // Two pixels of slack for the drawing, far less than the width a swallowed tag would take
        // away.
        QVERIFY2(qAbs(labelInk(rig.form.Label5) - expected) <= 2,
                 qPrintable(QStringLiteral("ink %1 px, text %2 px").arg(labelInk(rig.form.Label5)).arg(expected)));

        // The same text as a programme announcement in the pop-up.
        rig.program.popup.show(title);
        QLabel *popupText = rig.program.popup.form()->Label1;
        QCOMPARE(popupText->text(), title);
        const int popupExpected = plainInk(title, popupText->font());
        QVERIFY2(qAbs(labelInk(popupText) - popupExpected) <= 2,
                 qPrintable(QStringLiteral("ink %1 px, text %2 px").arg(labelInk(popupText)).arg(popupExpected)));
    }

private:
    const testsupport::XvfbDesktop &m_desktop; // the tray host's, where the icon docks
    std::unique_ptr<IcecastStation> m_station; // started by the first test that plays
};

int main(int argc, char *argv[])
{
    testsupport::XvfbDesktop desktop(testsupport::XvfbDesktop::WithTray);
    if (!desktop.isRunning()) {
        qCritical("no test desktop: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    desktop.applyToThisProcess();
    QApplication app(argc, argv);
    if (!desktop.waitForTrayHost()) {
        qCritical("the tray host on %s never took the notification area", qPrintable(desktop.display()));
        return 1;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    std::setlocale(LC_NUMERIC, "C");
    TstForm1 test(desktop);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form1.moc"
