// ButtonEx under the mouse and keyboard: visual states, Value, the events
// raised (once per visit for MouseEnter/MouseExit), coordinates in twips, the
// pointer leaving over another widget or a hole of the skin.
#include "controls/buttonex/ButtonEx.h"
#include "tests/buttonex/ButtonTestPictures.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace buttonex;

namespace {

// What the container saw, one line per event.
struct EventLog {
    // One line per event in order of arrival, the name first and then its arguments, so a test
    // checks both what was raised and in which sequence by comparing text.
    QStringList lines;
    // The handlers keep a pointer to this log, so it must stay at the same address while the
    // button lives. The button is the context object of each connection, so the connections end
    // when it is deleted.
    void attach(ButtonEx *b)
    {
        // Builds one handler per mouse event. Only the pointer to the name is captured, which
        // holds because the names passed below are string literals.
        const auto mouse = [this](const char *name) {
            return [this, name](short button, short shift, float x, float y) {
                // Whole coordinates print without a decimal part, so a position of 150 twips
                // appears as "150" in the expected lists.
                lines << QString("%1 %2 %3 %4 %5").arg(name).arg(button).arg(shift).arg(x).arg(y);
            };
        };
        QObject::connect(b, &ButtonEx::Click, b, [this] { lines << "Click"; });
        QObject::connect(b, &ButtonEx::MouseEnter, b, [this] { lines << "MouseEnter"; });
        QObject::connect(b, &ButtonEx::MouseExit, b, [this] { lines << "MouseExit"; });
        QObject::connect(b, &ButtonEx::MouseDown, b, mouse("MouseDown"));
        QObject::connect(b, &ButtonEx::MouseMove, b, mouse("MouseMove"));
        QObject::connect(b, &ButtonEx::MouseUp, b, mouse("MouseUp"));
        // The arguments come by reference, so a handler could write back to them. Zeroing the code
        // here proves that the KeyPress and KeyUp that follow still carry the real key.
        QObject::connect(b, &ButtonEx::KeyDown, b, [this](short &code, short &shift) {
            lines << QString("KeyDown %1 %2").arg(code).arg(shift);
            code = 0; // a handler's change is not seen by the control
        });
        QObject::connect(b, &ButtonEx::KeyPress, b, [this](short &ascii) {
            lines << QString("KeyPress %1").arg(ascii);
            ascii = 0;
        });
        QObject::connect(b, &ButtonEx::KeyUp, b,
                         [this](short &code, short &shift) { lines << QString("KeyUp %1 %2").arg(code).arg(shift); });
    }
    // Matches by prefix, so a caller can ask for a bare event name or include leading arguments:
    // "MouseMove 1 0" counts only moves with the left button held and no shift.
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &l : lines)
            n += l.startsWith(prefix);
        return n;
    }
    // Hands over the lines and leaves the log empty, so each check sees only what happened since
    // the one before.
    QStringList take()
    {
        QStringList out;
        out.swap(lines);
        return out;
    }
};

} // namespace

class TstInput : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pushButtonCycle();
    void toggleLatches();
    void rightPressRaisesOnlyMouseDown();
    void dragOutAndBack();
    void holeOfSkinCountsAsLeaving();
    void oneEnterAndExitPerVisit();
    void designModeNeverLeaves();
    void keysOnlyRaiseKeyEvents();
    void accessKeyClicks();
    void focusShowsFocusLook();
    void noTimerWhileIdle();

private:
    QWidget *form = nullptr;
    ButtonEx *b = nullptr;
    EventLog log;
    // Relative to the button, not to the form: the button's position has to be added before it is
    // used as a form coordinate.
    const QPoint outside{-20, -20}; // on the form, left of and above the button
};

void TstInput::init()
{
    // Each test gets a form and button of its own, so no state, tracking or focus carries over.
    form = new QWidget;
    form->resize(200, 100);
    b = new ButtonEx(form);
    // Reading an empty bag gives the stored defaults. One of them is the caption "ButtonEx1",
    // which is cleared next so that it takes no part in the drawing.
    QVERIFY(b->ReadProperties(PropertyBag()));
    b->setCaption(QString());
    b->move(50, 30);
    // Assigning a fresh value empties the log in place. Its address does not change, which the
    // handlers connected next depend on.
    log = EventLog();
    log.attach(b);
    form->show();
    // The window has to be on screen before mouse events are simulated.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTest::mouseMove(form, QPoint(5, 5)); // the pointer starts on the form
    log.take();
}

void TstInput::cleanup()
{
    // Deletes the button too, as a child of the form. Both pointers are then cleared so that
    // nothing stale is left for the next test.
    delete form;
    form = nullptr;
    b = nullptr;
}

void TstInput::pushButtonCycle()
{
    QCOMPARE(b->ButtonState(), int(StateUp));
    QTest::mouseMove(b, QPoint(10, 10));
    QCOMPARE(b->ButtonState(), int(StateUp)); // the first move only starts tracking
    QVERIFY(b->HoverTracking());
    // One pixel is 15 twips, so (10, 10) is reported as 150 150. MouseEnter comes before the move
    // that caused it.
    QCOMPARE(log.take(), (QStringList{"MouseEnter", "MouseMove 0 0 150 150"}));
    QTest::mouseMove(b, QPoint(11, 10));
    QCOMPARE(b->ButtonState(), int(StateOver));
    QCOMPARE(log.take(), (QStringList{"MouseMove 0 0 165 150"}));

    QTest::mousePress(b, Qt::LeftButton, Qt::ShiftModifier, QPoint(11, 10));
    QCOMPARE(b->ButtonState(), int(StateDown));
    QCOMPARE(b->Value(), 0); // drawn Over at the press: Value 0
    QCOMPARE(log.take(), (QStringList{"MouseDown 1 1 165 150"}));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(11, 10));
    QCOMPARE(b->ButtonState(), int(StateUp)); // Up, though the pointer is still over it
    // The release still names button 1, while shift is 0 because no modifier is held by then.
    // MouseUp precedes Click.
    QCOMPARE(log.take(), (QStringList{"MouseUp 1 0 165 150", "Click"}));
    QTest::mouseMove(b, QPoint(12, 10));
    QCOMPARE(b->ButtonState(), int(StateOver));
    log.take();

    // In form coordinates this is (-20, -20) + (50, 30) = (30, 10), a point on the form beside the
    // button.
    QTest::mouseMove(form, outside + QPoint(50, 30) + QPoint(0, 0));
    QCOMPARE(b->ButtonState(), int(StateUp));
    QVERIFY(!b->HoverTracking());
    QCOMPARE(log.take(), (QStringList{"MouseExit"}));
}

void TstInput::toggleLatches()
{
    // Style 1 makes the button a toggle: each left press flips Value between 1 and 0 instead of
    // acting only while it is held.
    b->setStyle(1);
    QTest::mouseMove(b, QPoint(10, 10));
    QTest::mouseMove(b, QPoint(11, 10));
    QCOMPARE(b->ButtonState(), int(StateOver));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(11, 10));
    QCOMPARE(b->Value(), 0);
    QCOMPARE(b->ButtonState(), int(StateDown)); // stays down through release
    QTest::mouseMove(b, QPoint(12, 10));
    QCOMPARE(b->ButtonState(), int(StateDown)); // and through hover
    // The second press unlatches at once. Value is back to 1 and the state is Up before the
    // release arrives.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(12, 10));
    QCOMPARE(b->Value(), 1);
    QCOMPARE(b->ButtonState(), int(StateUp));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(12, 10));
    QTest::mouseMove(b, QPoint(13, 10));
    QCOMPARE(b->ButtonState(), int(StateOver));
}

void TstInput::rightPressRaisesOnlyMouseDown()
{
    QTest::mouseMove(b, QPoint(10, 10));
    QTest::mouseMove(b, QPoint(10, 11));
    log.take();
    // Created after the moves that bring the button to Over, so only drawings caused by the
    // presses would be counted.
    QSignalSpy drawn(b, &ButtonEx::Drawn);
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(b, button, {}, QPoint(10, 11));
        QTest::mouseRelease(b, button, {}, QPoint(10, 11));
    }
    QCOMPARE(drawn.size(), 0);
    QCOMPARE(b->Value(), 1);
    QCOMPARE(b->ButtonState(), int(StateOver));
    // The right button is reported as 2 and the middle one as 4. Neither leads to a Click.
    QCOMPARE(log.take(), (QStringList{"MouseDown 2 0 150 165", "MouseUp 2 0 150 165", "MouseDown 4 0 150 165",
                                      "MouseUp 4 0 150 165"}));
}

void TstInput::dragOutAndBack()
{
    QTest::mouseMove(b, QPoint(10, 10));
    // Pressed after a single move, while the button is still drawn Up: Down does not need Over
    // first.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(b->ButtonState(), int(StateDown));
    log.take();
    // Out with the button held: no MouseMove, MouseExit once, drawn Up.
    QTest::mouseMove(b, QPoint(-10, 10));
    QTest::mouseMove(b, QPoint(-12, 10));
    QCOMPARE(b->ButtonState(), int(StateUp));
    QCOMPARE(log.take(), (QStringList{"MouseExit"}));
    // Back in: the first move restarts tracking, the second draws Down again.
    QTest::mouseMove(b, QPoint(5, 10));
    QCOMPARE(b->ButtonState(), int(StateUp));
    QTest::mouseMove(b, QPoint(6, 10));
    QCOMPARE(b->ButtonState(), int(StateDown));
    QCOMPARE(log.count("MouseEnter"), 1);
    // Both moves back inside carry button 1, since the left button was never released during the
    // drag.
    QCOMPARE(log.count("MouseMove 1 0"), 2);
    log.take();
    // Released outside: Up, and MouseUp with the position outside; no Click.
    QTest::mouseMove(b, QPoint(-4, 10));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-4, 10));
    QCOMPARE(b->ButtonState(), int(StateUp));
    // The press keeps the mouse with the button, so the release reaches it from outside: -4 pixels
    // is -60 twips.
    QCOMPARE(log.take(), (QStringList{"MouseExit", "MouseUp 1 0 -60 150"}));
}

void TstInput::holeOfSkinCountsAsLeaving()
{
    b->setAppearance(2);
    // The blue square covers pixels 0 to 7 each way, so (3, 3) lies in the hole while (20, 10) is
    // on solid skin.
    b->setSkinUp(buttontest::skinWithHole(40, 20, 0x2266AA, 8));
    QCOMPARE(b->size(), QSize(40, 20));
    QTest::mouseMove(b, QPoint(20, 10));
    QTest::mouseMove(b, QPoint(21, 10));
    QCOMPARE(b->ButtonState(), int(StateOver));
    log.take();
    QTest::mouseMove(b, QPoint(3, 3)); // into the hole
    QCOMPARE(b->ButtonState(), int(StateUp));
    QVERIFY(!b->HoverTracking());
    QCOMPARE(log.take(), (QStringList{"MouseExit"}));
    // A press in the hole is not the button's.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(log.count("MouseDown"), 0);
    QCOMPARE(log.count("Click"), 0);
    QTest::mouseMove(b, QPoint(20, 10));
    // Coming back from the hole counts as a new visit, with its own MouseEnter before the move.
    QCOMPARE(log.take(), (QStringList{"MouseEnter", "MouseMove 0 0 300 150"}));
}

void TstInput::oneEnterAndExitPerVisit()
{
    for (int visit = 0; visit < 3; ++visit) {
        for (int i = 0; i < 4; ++i)
            QTest::mouseMove(b, QPoint(10 + i, 10));
        QTest::mouseMove(form, QPoint(5, 5));
        // A second move on the form must not raise another MouseExit.
        QTest::mouseMove(form, QPoint(6, 5));
    }
    QCOMPARE(log.count("MouseEnter"), 3);
    QCOMPARE(log.count("MouseExit"), 3);
    // Three visits of four moves each. The move that enters the button is counted as well.
    QCOMPARE(log.count("MouseMove"), 12);
    QCOMPARE(log.lines.first(), QString("MouseEnter"));
    QCOMPARE(log.lines.last(), QString("MouseExit"));
    // Asked again, the same crossing event is not repeated.
    b->RaiseButtonEvent("MouseExit");
    b->RaiseButtonEvent("mouseenter"); // names are exact
    QCOMPARE(log.count("MouseExit"), 3);
    QCOMPARE(b->LastHoverEvent(), QString("MouseExit"));
}

void TstInput::designModeNeverLeaves()
{
    b->setUserMode(false);
    QTest::mouseMove(b, QPoint(10, 10));
    QCOMPARE(b->ButtonState(), int(StateOver)); // no tracking: the first move draws
    // With user mode off, leaving goes unnoticed: the button stays Over and no MouseExit is
    // raised.
    QTest::mouseMove(form, QPoint(5, 5));
    QCOMPARE(b->ButtonState(), int(StateOver));
    QCOMPARE(log.count("MouseExit"), 0);
    QCOMPARE(log.count("MouseEnter"), 1);
}

void TstInput::keysOnlyRaiseKeyEvents()
{
    b->setFocus();
    // Watched only after focus is set, because gaining focus draws the button itself.
    QSignalSpy drawn(b, &ButtonEx::Drawn);
    QTest::keyClick(b, Qt::Key_Space);
    QTest::keyClick(b, Qt::Key_Return);
    QTest::keyClick(b, 'a');
    QTest::keyClick(b, Qt::Key_Space, Qt::ShiftModifier);
    QCOMPARE(drawn.size(), 0);
    // KeyDown and KeyUp carry a key code and KeyPress a character, so 'a' gives 65 and then 97.
    // The simulated Shift+Space also presses and releases Shift, hence the 16 on either side. No
    // Click appears for Space or Return.
    QCOMPARE(log.take(), (QStringList{"KeyDown 32 0", "KeyPress 32", "KeyUp 32 0", "KeyDown 13 0", "KeyPress 13",
                                      "KeyUp 13 0", "KeyDown 65 0", "KeyPress 97", "KeyUp 65 0", "KeyDown 16 1",
                                      "KeyDown 32 1", "KeyPress 32", "KeyUp 32 1", "KeyUp 16 0"}));
}

void TstInput::accessKeyClicks()
{
    b->setCaption("&Play");
    QCOMPARE(b->AccessKeys(), QString("P"));
    // Shortcuts work only in the active window.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QSignalSpy drawn(b, &ButtonEx::Drawn);
    // Sent to the form, not to the button: the access key has to work without the button having
    // focus. It raises Click without showing a press.
    QTest::keyClick(form, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(log.count("Click"), 1);
    QCOMPARE(drawn.size(), 0);
    b->setCaption("&Stop");
    log.take();
    QTest::keyClick(form, Qt::Key_P, Qt::AltModifier);
    QTest::keyClick(form, Qt::Key_S, Qt::AltModifier);
    // A single Click for the two keys: Alt+P stopped working when the caption changed, and Alt+S
    // took its place.
    QCOMPARE(log.take(), (QStringList{"Click"}));
}

void TstInput::focusShowsFocusLook()
{
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // The button may have received focus when the window was activated, so the test first brings
    // it to a known state.
    b->clearFocus();
    QVERIFY(!b->ShowFocus());
    QSignalSpy drawn(b, &ButtonEx::Drawn);
    b->setFocus();
    QVERIFY(b->ShowFocus());
    QCOMPARE(drawn.size(), 1);
    const QRgb frame = SystemColorRgb(COLOR_WINDOWFRAME);
    // The focus look puts a window-frame coloured line at the very edge, so the corner pixel tells
    // the two looks apart. The mask drops the alpha byte.
    QCOMPARE(b->SurfaceImage().pixel(0, 0) & 0xFFFFFF, frame);
    b->clearFocus();
    QVERIFY(!b->ShowFocus());
    QVERIFY((b->SurfaceImage().pixel(0, 0) & 0xFFFFFF) != frame);
    // The default-button display of the container sets it too, whichever came last.
    b->setDisplayAsDefault(true);
    QVERIFY(b->ShowFocus());
    b->AmbientChanged("UserMode"); // other ambients change nothing
    QVERIFY(b->ShowFocus());
}

void TstInput::noTimerWhileIdle()
{
    // The pointer resting on the button keeps nothing ticking.
    QTest::mouseMove(b, QPoint(10, 10));
    QTest::mouseMove(b, QPoint(11, 10));
    QVERIFY(b->HoverTracking());
    // The search covers children at any depth. Tracking is on at this point and still needs no
    // timer.
    QVERIFY(b->findChildren<QTimer *>().isEmpty());
    QSignalSpy drawn(b, &ButtonEx::Drawn);
    QTest::qWait(50);
    QCOMPARE(drawn.size(), 0);
}

QTEST_MAIN(TstInput)
#include "tst_buttonex_input.moc"
