// The main window's controls as a mouse, a keyboard and a screen reader reach
// them: the volume knob dragged, wheeled (over the knob and its whole track)
// and stepped with the arrow keys, play,
// stop and hide from the keyboard, the channel menu from the keyboard, Escape
// on the About window, the controls' accessible names, and the title strip
// that always stays on a screen.
#include "controls/buttonex/ButtonEx.h"
#include "app/Form1.h"
#include "tests/support/Form1Rig.h"
#include "shell/Form2.h"
#include "platform/desktop/AppPaths.h"
#include "platform/desktop/HotSpot.h"
#include "platform/desktop/ScreenPlace.h"
#include "playback/VolumeKnob.h"
#include "playback/fmenu.h"
#include "tests/support/SettingsText.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <clocale>

// The same closed address for every test here, so none of them needs a server. The window
// therefore runs on its built-in state, except in keyboardPlaysStopsAndHides, which puts a copy of
// the settings on disk before it builds its rig.
QString BuildSettingsHost()
{
    return QStringLiteral("127.0.0.1:9"); // refused at once: the window runs on without settings
}

namespace {
// A main window that is loaded and already on screen, unlike the program's own start, which leaves
// it hidden. Building a Rig is all the set-up most tests here need.
struct Rig : Form1Rig<> {
    Rig()
    {
        loaded = load();
        // Shows the window, so that it can take the focus, and sets nshow to 1.
        form.bringForward();
    }
    bool loaded = false;
    // Runs before the members of the base are destroyed, so the form is unloaded while the player
    // and the other parts still exist. It also covers a test that returns early on a failed check.
    ~Rig() { form.Form_Unload(); }
    // geometry() is relative to the knob's parent, so this point goes with the client pixels of
    // Form1 that drag() works in.
    QPoint knobCentre() const { return form.voldot->geometry().center(); }
};

// A press on the knob, moves to each of `xs` (Form1's client x) on the knob's
// row or `dy` rows off it, then a release: a drag as the window system delivers it.
void drag(Rig &rig, Qt::MouseButton button, const QList<int> &xs, int dy = 0)
{
    QWidget *knob = rig.form.voldot;
    // The point is in the knob's own pixels, a little inside its corner; the moves that follow are
    // given in the window's pixels.
    QTest::mousePress(knob, button, Qt::NoModifier, QPoint(4, 6));
    for (int x : xs)
        QTest::mouseMove(knob, knob->mapFrom(&rig.form, QPoint(x, rig.knobCentre().y() + dy)));
    // Mapped anew, as for each move: the knob travels during the drag, so a position worked out
    // before it would point somewhere else by now. The release comes back to the knob's row even
    // when the moves were `dy` rows off.
    QTest::mouseRelease(knob, button, Qt::NoModifier, knob->mapFrom(&rig.form, QPoint(xs.last(), 60)));
}

void wheel(QWidget *widget, int angle)
{
    const QPointF at(4, 6);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}
// A wheel turn with the pointer at `at` on Form1, delivered as the window
// system delivers it: to the widget under the pointer, then on to its parents.
void wheelAt(Rig &rig, QPoint at, int angle)
{
    QWidget *under = rig.form.childAt(at);
    QWidget *target = under ? under : &rig.form;
    const QPointF local = target->mapFrom(&rig.form, QPointF(at));
    QWheelEvent event(local, rig.form.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}
} // namespace

class TestForm1Controls : public QObject {
    Q_OBJECT
private slots:
    // Runs before each row. A settings file from another run would load and change what the window
    // starts with.
    void init() { QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/settingLumo.kk"); }

    // The track runs from 276 to 312, and the knob's left edge goes to the pointer's x. The
    // expected volumes are the share of those 36 pixels, rounded up: at 300 it is 24 / 36 = 66.7,
    // so 67.
    void knobFollowsADrag_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<int>>("xs");   // pointer x in Form1's client pixels, in order
        QTest::addColumn<int>("dy");          // rows above or below the knob
        QTest::addColumn<int>("left");        // the knob's left edge after the drag
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("tip");
        QTest::newRow("to 300") << int(Qt::LeftButton) << QList<int>{295, 300} << 0 << 300 << 67 << "音量:67";
        // The last pixel that still counts: 36 / 36 gives the full 100. One pixel further is
        // refused, as a later row shows.
        QTest::newRow("to the track's end") << int(Qt::LeftButton) << QList<int>{312} << 0 << 312 << 100
                                            << "音量:100";
        QTest::newRow("to the start") << int(Qt::LeftButton) << QList<int>{276} << 0 << 276 << 0 << "音量:0";
        // With dy at -45 the pointer is far above the knob, yet the result equals that of the
        // first row.
        QTest::newRow("far above the row: only x counts") << int(Qt::LeftButton) << QList<int>{300} << -45 << 300
                                                          << 67 << "音量:67";
        // The move to 300 is taken, the one to 271 lies before 276 and is dropped. The knob keeps
        // its last good place instead of jumping to the start of the track.
        QTest::newRow("past the left of the track: stays, no snap") << int(Qt::LeftButton) << QList<int>{300, 271}
                                                                    << 0 << 300 << 67 << "音量:67";
        // Nothing was moved, so the volume is still the 50 from start-up and the tooltip is still
        // empty. Working the volume out from the knob's place at 290 would have given 39.
        QTest::newRow("one past the end: stays") << int(Qt::LeftButton) << QList<int>{313} << 0 << 290 << 50
                                                 << "";
        // The position 300 is good for the left button, so it is the button alone that makes this
        // drag count for nothing.
        QTest::newRow("right button: nothing") << int(Qt::RightButton) << QList<int>{300} << 0 << 290 << 50 << "";
    }
    void knobFollowsADrag()
    {
        QFETCH(int, button);
        QFETCH(QList<int>, xs);
        QFETCH(int, dy);
        QFETCH(int, left);
        QFETCH(int, volume);
        QFETCH(QString, tip);
        Rig rig;
        // The starting point of every row; the rows that expect no movement rely on 290.
        QCOMPARE(rig.form.voldot->pos(), QPoint(290, 55));
        QCOMPARE(rig.player.volume(), 50); // start-up's volume, the knob left where it was designed
        drag(rig, Qt::MouseButton(button), xs, dy);
        QCOMPARE(rig.form.voldot->pos(), QPoint(left, 55));
        QCOMPARE(rig.player.volume(), volume);
        // The tooltip is written when the knob moves, so an empty one shows that the drag was
        // ignored.
        QCOMPARE(rig.form.voldot->toolTip(), tip);
    }

    void knobStepsWithWheelAndArrows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("volume");
        // The player starts at 50 with the knob at its designed place, 290,
        // which a drag reads as 39: steps go from 50's place, 294, so that the
        // first one up is louder.
        QTest::newRow("wheel up a notch") << "wheel+" << 1 << 295 << 53;
        QTest::newRow("wheel down three notches") << "wheel-" << 3 << 291 << 42;
        QTest::newRow("half notches add up") << "wheel half" << 4 << 296 << 56;
        // The wheel over the tray icon turns the same knob.
        QTest::newRow("tray wheel up a notch") << "tray+" << 1 << 295 << 53;
        QTest::newRow("tray wheel, half notches") << "tray half-" << 4 << 292 << 45;
        QTest::newRow("Right") << "Right" << 4 << 298 << 62;
        QTest::newRow("Up") << "Up" << 1 << 295 << 53;
        QTest::newRow("Left") << "Left" << 2 << 292 << 45;
        QTest::newRow("Down past the start") << "Down" << 30 << 276 << 0;
        QTest::newRow("Right past the end") << "Right" << 40 << 312 << 100;
    }
    void knobStepsWithWheelAndArrows()
    {
        QFETCH(QString, how);
        QFETCH(int, times);
        QFETCH(int, left);
        QFETCH(int, volume);
        Rig rig;
        const QHash<QString, Qt::Key> keys = {
            {"Right", Qt::Key_Right}, {"Left", Qt::Key_Left}, {"Up", Qt::Key_Up}, {"Down", Qt::Key_Down}};
        for (int i = 0; i < times; ++i) {
            if (how == "wheel+")
                wheel(rig.form.voldot, 120);
            else if (how == "wheel-")
                wheel(rig.form.voldot, -120);
            else if (how == "wheel half")
                wheel(rig.form.voldot, 60);
            else if (how == "tray+")
                rig.form.Tray_Wheel(120);
            else if (how == "tray half-")
                rig.form.Tray_Wheel(-60);
            else
                QTest::keyClick(&rig.form, keys.value(how));
        }
        QCOMPARE(rig.form.voldot->pos(), QPoint(left, 55));
        QCOMPARE(rig.player.volume(), volume);
        QCOMPARE(rig.form.voldot->toolTip(), QStringLiteral("音量:%1").arg(volume));
    }

    // The pointer stays where it is while the knob moves a pixel a notch: the
    // whole track takes the wheel, so every notch counts.
    void wheelOverTheTrack_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("notches"); // up positive
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("volume");
        // From 50's place, 294 (see above).
        QTest::newRow("8 up, the pointer on the knob's first place") << QPoint(294, 61) << 8 << 302 << 73;
        QTest::newRow("8 down, the pointer on the knob's first place") << QPoint(294, 61) << -8 << 286 << 28;
        QTest::newRow("40 up: to the end") << QPoint(294, 61) << 40 << 312 << 100;
        QTest::newRow("over the track's left end") << QPoint(276, 55) << 1 << 295 << 53;
        QTest::newRow("over the track's right end") << QPoint(319, 66) << 2 << 296 << 56;
        QTest::newRow("past the right end: nothing") << QPoint(321, 61) << 3 << 290 << 50;
        QTest::newRow("above the row: nothing") << QPoint(300, 53) << 3 << 290 << 50;
        QTest::newRow("below the row: nothing") << QPoint(300, 68) << 3 << 290 << 50;
    }
    void wheelOverTheTrack()
    {
        QFETCH(QPoint, at);
        QFETCH(int, notches);
        QFETCH(int, left);
        QFETCH(int, volume);
        Rig rig;
        for (int i = 0; i < std::abs(notches); ++i)
            wheelAt(rig, at, notches > 0 ? 120 : -120);
        QCOMPARE(rig.form.voldot->pos(), QPoint(left, 55));
        QCOMPARE(rig.player.volume(), volume);
    }

    void keyboardPlaysStopsAndHides_data()
    {
        QTest::addColumn<Qt::Key>("toggle");
        QTest::newRow("Space") << Qt::Key_Space;
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("keypad Enter") << Qt::Key_Enter;
    }
    void keyboardPlaysStopsAndHides()
    {
        QFETCH(Qt::Key, toggle);
        // A copy of the settings from an earlier run names the stream; the
        // station's server does not answer.
        const QString copy = DataFolder() + QStringLiteral("/settingLumo.kk");
        QVERIFY(testsupport::SettingsText().with("mmswl", "http://127.0.0.1:9/net.mp3")
                    .with("url", "http://127.0.0.1:9/guide.html").writeTo(copy));
        const auto removeCopy = qScopeGuard([&] { QFile::remove(copy); });
        Rig rig;
        QCOMPARE(rig.form.nshow, qint16(1));
        QTRY_COMPARE(QApplication::focusWidget(), rig.form.img_play); // the play mark takes the focus when shown

        QTest::keyClick(&rig.form, toggle);
        QCOMPARE(rig.playback.nplay, qint16(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig.player.url(), QStringLiteral("http://127.0.0.1:9/net.mp3"), 15000);
        QVERIFY(!rig.form.img_play->pixmap().isNull()); // the play mark lit, as a click lights it
        QVERIFY(rig.form.img_stop->pixmap().isNull());

        QTest::keyClick(&rig.form, toggle);
        QCOMPARE(rig.playback.nplay, qint16(0));
        QVERIFY(!rig.form.img_stop->pixmap().isNull());

        QTest::keyClick(&rig.form, Qt::Key_Escape);
        QVERIFY(!rig.form.isVisible());
        QCOMPARE(rig.form.nshow, qint16(0));
        QCOMPARE(rig.playback.nplay, qint16(0));
    }

    // A Tab shows where the focus went: a dotted frame round each control in
    // reading order, round and round; a mouse press puts the mark away until
    // the keyboard is used again.
    void focusMarkFollowsTheKeyboard()
    {
        Rig rig;
        QTRY_COMPARE(QApplication::focusWidget(), rig.form.img_play);
        auto *mark = rig.form.findChild<QWidget *>(QStringLiteral("FocusMark"));
        QVERIFY(mark);
        QVERIFY(!mark->isVisible()); // no key used yet

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rig.form.img_stop);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), rig.form.ButtonEx1);
        QVERIFY(mark->isVisible());
        QVERIFY(mark->geometry().contains(rig.form.ButtonEx1->geometry()));
        // It is on the screen: the window's picture differs along the frame.
        const QImage marked = rig.form.grab().toImage();
        mark->hide();
        const QImage plain = rig.form.grab().toImage();
        mark->show();
        int changed = 0;
        const QRect frame = mark->geometry();
        for (int x = frame.left(); x <= frame.right(); ++x)
            changed += marked.pixel(x, frame.top()) != plain.pixel(x, frame.top());
        QVERIFY2(changed >= frame.width() / 3, qPrintable(QString::number(changed)));

        // Round the rest and back to the start, the mark on each.
        const QList<QWidget *> rest = {rig.form.voldot, rig.form.Image1, rig.form.Image4, rig.form.Image2,
                                       rig.form.Image3, rig.form.img_play};
        for (QWidget *next : rest) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
            QVERIFY(mark->isVisible());
            QVERIFY2(mark->geometry().contains(next->geometry().intersected(rig.form.rect())),
                     qPrintable(next->objectName()));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), rig.form.Image3);

        QTest::mousePress(rig.form.Label8, Qt::LeftButton);
        QVERIFY(!mark->isVisible());
        QTest::keyClick(&rig.form, Qt::Key_Right); // the volume, from the keyboard
        QVERIFY(mark->isVisible());
    }

    // Space and Return press the control with the focus, as a click on it does.
    void keysPressTheFocusedControl()
    {
        Rig rig;
        QTRY_COMPARE(QApplication::focusWidget(), rig.form.img_play);
        QTest::keyClick(rig.form.img_play, Qt::Key_Space);
        QCOMPARE(rig.playback.nplay, qint16(1));
        // The lit mark reads checked to a screen reader, the other not.
        QVERIFY(QAccessible::queryAccessibleInterface(rig.form.img_play)->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(rig.form.img_stop)->state().checked);
        rig.form.img_stop->setFocus();
        QTest::keyClick(rig.form.img_stop, Qt::Key_Return);
        QCOMPARE(rig.playback.nplay, qint16(0));
        QTest::keyClick(rig.form.img_stop, Qt::Key_Return); // a stop stays a stop
        QCOMPARE(rig.playback.nplay, qint16(0));

        rig.form.Image1->setFocus();
        QTest::keyClick(rig.form.Image1, Qt::Key_Space);
        Form2 *about = rig.form.About()->Loaded();
        QVERIFY(about && about->isVisible());
        QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(rig.form.isEnabled());

        // No notification area here: the hide mark ends the program, as its click does.
        rig.form.Image3->setFocus();
        QTest::keyClick(rig.form.Image3, Qt::Key_Return);
        QVERIFY(rig.form.IsUnloaded());
    }

    // The keys of the hot spots, wherever the focus is in the window.
    void hotSpotKeys()
    {
        Rig rig;
        QTRY_COMPARE(QApplication::focusWidget(), rig.form.img_play);
        QTest::keyClick(rig.form.img_play, Qt::Key_F1);
        Form2 *about = rig.form.About()->Loaded();
        QVERIFY(about && about->isVisible());
        QVERIFY(!rig.form.isEnabled());
        QTest::keyClick(about, Qt::Key_Escape);
        QVERIFY(rig.form.isEnabled());

        // Shift+F10 and the Menu key: the tray menu, below the control with the focus.
        QMenu *menu = rig.form.Menus()->menu();
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
            QTest::keyClick(rig.form.img_play, key, modifiers);
            QTRY_VERIFY(menu->isVisible());
            QVERIFY(menu->geometry().intersects(rig.form.frameGeometry())); // at the window (moved to fit the screen)
            menu->hide();
        }

        // Ctrl+I: the title strip's contact box.
        QTest::keyClick(rig.form.img_play, Qt::Key_I, Qt::ControlModifier);
        QTRY_COMPARE(rig.boxes.asked.size(), 1);
        QVERIFY(rig.boxes.asked.first().text.startsWith(QStringLiteral("Lumo电台业务合作")));

        // Ctrl+Q ends the program as the tray menu's 退出 does.
        QTest::keyClick(rig.form.img_play, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(rig.form.IsUnloaded());
    }

    void channelButtonOpensItsMenuFromTheKeyboard_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("Space") << Qt::Key_Space;
        QTest::newRow("Return") << Qt::Key_Return;
        QTest::newRow("Down") << Qt::Key_Down;
    }
    void channelButtonOpensItsMenuFromTheKeyboard()
    {
        QFETCH(Qt::Key, key);
        Rig rig;
        QTRY_COMPARE(QApplication::focusWidget(), rig.form.img_play);
        rig.form.ButtonEx1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rig.form.ButtonEx1, key);
        QMenu *channel = rig.form.Menus()->channel();
        QTRY_VERIFY(channel->isVisible());
        QCOMPARE(channel->pos(), rig.form.ButtonEx1->mapToGlobal(QPoint(0, rig.form.ButtonEx1->height())));
        QCOMPARE(rig.playback.nplay, qint16(0)); // Space on the button is not play
        channel->hide();
        // The window's own keys still work with the button focused.
        QTest::keyClick(rig.form.ButtonEx1, Qt::Key_Escape);
        QVERIFY(!rig.form.isVisible());
    }

    void aboutWindowClosesOnEscape()
    {
        Rig rig;
        rig.form.Image1_Click();
        Form2 *about = rig.form.About()->Loaded();
        QVERIFY(about && about->isVisible());
        // About holds the main window disabled while it is open, so the check at the end has
        // something to undo.
        QVERIFY(!rig.form.isEnabled());
        QTest::keyClick(about, Qt::Key_Escape);
        // Checked without waiting: Escape must have let go of the window by the time the key press
        // returns. `about` must not be used from here on.
        QCOMPARE(rig.form.About()->Loaded(), nullptr);
        QVERIFY(rig.form.isEnabled());
    }

    void controlsCarryAccessibleNames_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::newRow("title strip") << "Image2" << "标题栏";
        // No notification area on this headless screen: the mark ends the program.
        QTest::newRow("hide mark, no notification area") << "Image3" << "退出";
        QTest::newRow("play mark") << "img_play" << "播放";
        QTest::newRow("stop mark") << "img_stop" << "停止";
        QTest::newRow("knob") << "voldot" << "音量";
        QTest::newRow("brand mark: its tooltip") << "Image1" << "关于Lumo网络电台";
        QTest::newRow("refresh mark: its tooltip") << "Image4" << "刷新";
        QTest::newRow("channel button: its tooltip") << "ButtonEx1" << "频道切换";
    }
    void controlsCarryAccessibleNames()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        Rig rig;
        auto *widget = rig.form.findChild<QWidget *>(object);
        QVERIFY(widget);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(face);
        QCOMPARE(face->text(QAccessible::Name), name);
    }

    // The lines are read as what they show (a name of their own would hide
    // it); what each line is, is its description.
    void linesReadAsTheirText_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("description");
        QTest::newRow("information line") << "Label5" << "信息";
        QTest::newRow("status") << "Label6" << "状态";
        QTest::newRow("elapsed time") << "Label8" << "播放时间";
    }
    void linesReadAsTheirText()
    {
        QFETCH(QString, object);
        QFETCH(QString, description);
        Rig rig;
        auto *line = rig.form.findChild<QLabel *>(object);
        QVERIFY(line);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(line);
        QCOMPARE(face->text(QAccessible::Name), line->text());
        QCOMPARE(face->text(QAccessible::Description), description);
        line->setText(QStringLiteral("正在播放"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("正在播放"));
    }

    void everyVisibleControlIsNamed()
    {
        // A control added later without a name shows up here.
        Rig rig;
        int seen = 0;
        // Direct children only: the inner widgets of a composite control are not the window's own
        // controls.
        for (QWidget *widget : rig.form.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!rig.form.rect().intersects(widget->geometry()) || widget->objectName() == "Line1"
                || widget->objectName() == "FocusMark")
                continue; // the picture sources beyond the window, the edge line, the focus frame
            ++seen;
            QVERIFY2(!QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name).isEmpty(),
                     qPrintable(widget->objectName()));
        }
        // Keeps the loop from passing because it skipped too much: at least twelve controls must
        // really have been checked.
        QVERIFY(seen >= 12);
    }

    void knobAnnouncesTheVolume()
    {
        Rig rig;
        QTest::keyClick(&rig.form, Qt::Key_Right);
        QCOMPARE(QAccessible::queryAccessibleInterface(rig.form.voldot)->text(QAccessible::Description),
                 QStringLiteral("音量:53"));
    }

    // Only the top 25 rows of the window, its title strip, have to stay on a screen; the rest may
    // hang below the edge. `place` is the corrected top left corner.
    void titleStripStaysOnAScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QPoint>("place");
        const QList<QRect> one = {QRect(0, 0, 1024, 744)}; // a 24-row panel at the bottom
        const QList<QRect> two = {QRect(0, 0, 1024, 768), QRect(1024, 0, 1280, 1024)};
        QTest::newRow("on screen: stays") << QRect(100, 100, 349, 281) << one << QPoint(100, 100);
        QTest::newRow("bottom rows below the screen: fine") << QRect(100, 700, 349, 281) << one << QPoint(100, 700);
        // The strip would reach 730 + 25 = 755, past the 744 rows available, so the window goes up
        // to 744 - 25 = 719.
        QTest::newRow("strip under the panel") << QRect(100, 730, 349, 281) << one << QPoint(100, 719);
        QTest::newRow("above the top") << QRect(100, -10, 349, 281) << one << QPoint(100, 0);
        QTest::newRow("off the left") << QRect(-200, 50, 349, 281) << one << QPoint(0, 50);
        // 1024 - 349 = 675, the furthest right at which the whole width still fits.
        QTest::newRow("off the right") << QRect(900, 50, 349, 281) << one << QPoint(675, 50);
        QTest::newRow("far away") << QRect(-5000, 9000, 349, 281) << one << QPoint(0, 719);
        // From 900 to 1249 the strip lies partly on each screen. Together they cover it, so it is
        // not pushed onto one of them.
        QTest::newRow("across two screens: stays") << QRect(900, 50, 349, 281) << two << QPoint(900, 50);
        QTest::newRow("below the smaller screen, over the taller")
            << QRect(500, 760, 349, 281) << two << QPoint(500, 743);
        // The second screen has 1024 rows, so the limit here is 1024 - 25 = 999, where the smaller
        // screen has 768 - 25 = 743.
        QTest::newRow("below the taller screen") << QRect(1500, 1100, 349, 281) << two << QPoint(1500, 999);
        // 1100 columns cannot fit into 1024, so the left edge wins and the right one hangs over.
        QTest::newRow("wider than the screen") << QRect(-50, 10, 1100, 281) << one << QPoint(0, 10);
        // With nothing to measure against, the window stays where it is.
        QTest::newRow("no screens known") << QRect(-50, 10, 349, 281) << QList<QRect>{} << QPoint(-50, 10);
    }
    void titleStripStaysOnAScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QList<QRect>, screens);
        QFETCH(QPoint, place);
        QCOMPARE(KeepStripOnScreen(window, 25, screens), place);
    }

    void windowMovedOffScreenComesBack()
    {
        Rig rig;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        rig.form.move(screen.right() + 500, screen.bottom() + 500);
        // QRect::right() and bottom() name the last pixel inside, so the edge itself is one
        // further. The window ends flush on the right, with just its 25 strip rows showing at the
        // bottom.
        QTRY_COMPARE(rig.form.pos(), QPoint(screen.right() + 1 - 349, screen.bottom() + 1 - 25));
        rig.form.hide();
        // Moved while hidden, so the correction has to come when the window is shown again. Both
        // coordinates are too small, which puts it at the top left corner.
        rig.form.move(-2000, -2000);
        rig.form.bringForward();
        QTRY_COMPARE(rig.form.pos(), screen.topLeft());
    }

    // The notice measures 288 by 168 and keeps 13 pixels from the right edge but none from the
    // bottom: 1024 - 288 - 13 = 723 and 768 - 168 = 600.
    void noticeSitsOnTheWorkArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("place");
        QTest::newRow("whole screen") << QRect(0, 0, 1024, 768) << QPoint(723, 600);
        QTest::newRow("above a bottom panel") << QRect(0, 0, 1024, 740) << QPoint(723, 572);
        QTest::newRow("beside a right dock") << QRect(0, 0, 960, 768) << QPoint(659, 600);
        // The area's own origin counts: 1024 + 1280 - 288 - 13 = 2003, and 1024 - 168 = 856.
        QTest::newRow("second screen") << QRect(1024, 0, 1280, 1024) << QPoint(2003, 856);
    }
    void noticeSitsOnTheWorkArea()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, place);
        QCOMPARE(BottomRightPlace(area, QSize(288, 168), 13), place);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Several tests hide the window or close About; that must not end an event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    // Must come before the tests run, since init() deletes a file from the data folder and this
    // keeps it away from the user's own copy.
    QStandardPaths::setTestModeEnabled(true);
    std::setlocale(LC_NUMERIC, "C");
    TestForm1Controls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_form1_controls.moc"
