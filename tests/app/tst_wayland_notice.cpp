// The player natively on a Wayland desktop (phoc: a wlroots compositor with
// the layer shell, as sway's and Plasma's are), with a StatusNotifierItem
// panel of the tests' own on a private bus: the notice of the day slides in
// at the bottom right of the output and leaves the keyboard with the window
// that had it -- here the test's own window, a client of the same compositor.
#include "tests/support/PlayerProcess.h"
#include "tests/support/PlayerStage.h"
#include "tests/support/SettingsText.h"
#include "tests/support/StatusNotifierHost.h"
#include "tests/support/WaylandDesktop.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QTest>
#include <QWidget>

using testsupport::PlayerProcess;
using testsupport::PlayerStage;
using testsupport::StatusNotifierHost;
using testsupport::WaylandDesktop;

namespace {
WaylandDesktop *g_desktop = nullptr;

// The notice is 288 x 168, 13 px in from the right edge, its bottom on the
// bottom edge of the (panel-less) output.
QRect noticePlace(const QSize &output)
{
    return QRect(output.width() - 13 - 288, output.height() - 168, 288, 168);
}

// Whether the screen shows the notice there, whole: its light panel at the
// bottom and its dark title strip at the top.
bool noticeShownWhole(const QImage &screen)
{
    if (screen.isNull())
        return false;
    const QRect place = noticePlace(screen.size());
    const QColor body = screen.pixelColor(place.center().x(), place.bottom() - 10);
    const QColor strip = screen.pixelColor(place.center().x(), place.top() + 5);
    return qGray(body.rgb()) > 150 && qGray(strip.rgb()) < 150 && strip.red() + strip.green() + strip.blue() > 60;
}

// Whether the editor (maximized, its plain grey face) is what the screen shows
// away from the notice.
bool editorOnScreen(const QImage &screen)
{
    return !screen.isNull() && qGray(screen.pixel(screen.width() / 2, screen.height() / 3)) > 200;
}

// Counts the times a window loses the keyboard.
class FocusWatch : public QObject {
public:
    int lost = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowDeactivate)
            ++lost;
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

class TstWaylandNotice : public QObject {
    Q_OBJECT
private slots:
    void noticeLeavesTheFocusWhereItWas();
};

void TstWaylandNotice::noticeLeavesTheFocusWhereItWas()
{
    // The window the user types in.
    QWidget editor;
    editor.setWindowTitle(QStringLiteral("editor"));
    editor.resize(400, 300);
    FocusWatch focus;
    editor.installEventFilter(&focus);
    editor.show();
    // The compositor tells its clients which window is active (Qt does not
    // count that as the platform's activation, hence no qWaitForWindowActive).
    QTRY_VERIFY_WITH_TIMEOUT(editor.isActiveWindow(), 10000);

    PlayerStage stage({.panel = true, .station = false});
    QVERIFY2(stage.ok(), qPrintable(stage.errorString()));
    StatusNotifierHost &panel = *stage.panel;
    QVERIFY(stage.serve(testsupport::SettingsText()
                            .with("mmstp", "http://127.0.0.1:9/fm.mp3")
                            .with("mmswl", "http://127.0.0.1:9/net.mp3")
                            .with("url", "http://127.0.0.1:9/guide.html")
                            .with("notice", "今晚八点特别节目")
                            .with("noticeurl", "http://127.0.0.1:9/notice.html")
                            .with("noticedate", QDate::currentDate().toString("yyyy-MM-dd"))));

    PlayerProcess player({g_desktop->environment(), stage.settings.host(), stage.bus.address()});
    QVERIFY(player.start());
    // The notice comes with the load, before the icon.
    QTRY_VERIFY_WITH_TIMEOUT(!panel.items().isEmpty(), 20000);
    // Revealed in 0.7 s; it stays 30.
    QImage screen;
    const bool shown = QTest::qWaitFor([&] { return noticeShownWhole(screen = g_desktop->screenshot()); }, 5000);
    screen.save(QStringLiteral(LUMO_BINARY_DIR "/tests/wayland-notice.png")); // for a person to look at
    QVERIFY2(editor.isActiveWindow(), "the notice took the keyboard");
    QCOMPARE(focus.lost, 0);
    // phoc, a phone's compositor, draws only the active window: the editor
    // still on screen is still the one the compositor gives the keyboard to.
    QVERIFY2(editorOnScreen(screen), "the notice became the active window (see tests/wayland-notice.png)");
    QVERIFY2(shown, "no notice at the bottom right (see tests/wayland-notice.png)");

    // 退出 from the panel's menu ends the player, the notice with it.
    const auto menu = panel.menu(panel.items().value(0));
    QVERIFY(!menu.isEmpty());
    QVERIFY(panel.clickMenu(panel.items().value(0), menu.last().first));
    QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));
    QTRY_VERIFY_WITH_TIMEOUT(!noticeShownWhole(g_desktop->screenshot()), 10000);
    QCOMPARE(player.console(), QByteArray());
}

int main(int argc, char **argv)
{
    WaylandDesktop desktop;
    if (!desktop.isRunning()) {
        qCritical("no Wayland test desktop: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    desktop.applyToThisProcess();
    g_desktop = &desktop;
    QApplication app(argc, argv);
    TstWaylandNotice test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland_notice.moc"
