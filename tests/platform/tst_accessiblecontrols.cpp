// What a screen reader is told of a marked control, and what the announcer
// says when: the interfaces as the toolkit's bridge reads them. (The events
// themselves reach a reader only through a live bridge: tst_accessibility
// hears them on a real accessibility bus.)
#include "platform/desktop/AccessibleControls.h"
#include "platform/desktop/Announcer.h"
#include "platform/desktop/HotSpot.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QTest>

class TstAccessibleControls : public QObject {
    Q_OBJECT
private slots:
    // A hot spot made a button: role and name, pressed by the reader's action
    // (from the event loop) and by Space and Return, as a click.
    void hotSpotAsAButton()
    {
        QWidget window;
        HotSpot spot(QStringLiteral("Image1"), {0, 0, 20, 20}, &window);
        spot.setToolTip(QStringLiteral("刷新"));
        spot.setAccessibleName(QStringLiteral("先")); // a name set before the mark: the mark still wins the role
        int pressed = 0;
        spot.makeButton([&] { ++pressed; });
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&spot);
        QCOMPARE(face->role(), QAccessible::Button);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("先"));
        spot.setAccessibleName(QString());
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("刷新")); // its tooltip names it
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pressed, 0); // not inside the reader's call
        QTRY_COMPARE(pressed, 1);
        QTest::keyClick(&spot, Qt::Key_Space);
        QTest::keyClick(&spot, Qt::Key_Return);
        QTest::keyClick(&spot, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed, 4);
        QTest::keyClick(&spot, Qt::Key_Space, Qt::ControlModifier); // a combination is the window's
        QCOMPARE(pressed, 4);
        QCOMPARE(spot.focusPolicy(), Qt::StrongFocus);
    }

    // A lit mark reads checked.
    void litMarkReadsChecked()
    {
        QWidget window;
        HotSpot mark(QStringLiteral("img_play"), {0, 0, 20, 20}, &window);
        mark.makeButton([] {});
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&mark);
        QVERIFY(!face->state().checkable); // it shows no state until told one
        Accessible::SetLit(&mark, true);
        QVERIFY(face->state().checkable);
        QVERIFY(face->state().checked);
        Accessible::SetLit(&mark, true); // no change, no event
        Accessible::SetLit(&mark, false);
        QVERIFY(!face->state().checked);
        QVERIFY(face->state().checkable);
    }

    // A slider: the value in force, a value asked for within its range, and
    // Increase/Decrease by one step from the value in force.
    void slider()
    {
        QWidget window;
        HotSpot knob(QStringLiteral("voldot"), {0, 0, 8, 12}, &window);
        int volume = 50;
        // The control settles on multiples of 3, as a knob on its places.
        Accessible::MarkSlider(&knob, {0, 100, 3}, [&] { return volume; },
                               [&](int asked) { volume = std::min(99, (asked + 1) / 3 * 3); });
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&knob);
        QCOMPARE(face->role(), QAccessible::Slider);
        QAccessibleValueInterface *value = face->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 50);
        QCOMPARE(value->maximumValue().toInt(), 100);
        value->setCurrentValue(80);
        QCOMPARE(volume, 81);
        value->setCurrentValue(250); // beyond the range: its end
        QCOMPARE(volume, 99);
        value->setCurrentValue(-7);
        QCOMPARE(volume, 0);
        face->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(volume, 3);
        face->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        QCOMPARE(volume, 0);
    }

    // The announcer: a notification of its window, never drawn; a message is
    // said at once, faster ones at most once per spacing, the latest one at
    // its end; one that gave way is never said, nor the one heard last again.
    void announcerSpacing()
    {
        QWidget window;
        window.show();
        Announcer voice(QStringLiteral("statusVoice"), &window, 300);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&voice);
        QCOMPARE(face->role(), QAccessible::Notification);
        QVERIFY(!voice.isVisible());
        QVERIFY(!face->state().invisible); // there for a reader while its window is
        QVERIFY(voice.focusPolicy() == Qt::NoFocus);

        voice.say(QStringLiteral("正在连接"));
        QCOMPARE(voice.message(), QStringLiteral("正在连接")); // at once
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("正在连接"));
        voice.say(QStringLiteral("缓冲10%"));
        voice.say(QStringLiteral("缓冲20%"));
        QCOMPARE(voice.message(), QStringLiteral("正在连接")); // within the spacing: waits
        QTRY_COMPARE(voice.message(), QStringLiteral("缓冲20%")); // the latest, at its end
        // Back to what was heard last before the spacing ended: nothing new
        // is said, not even what gave way.
        voice.say(QStringLiteral("正在播放"));
        voice.say(QStringLiteral("缓冲20%"));
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(50);
            QCOMPARE(voice.message(), QStringLiteral("缓冲20%"));
        }
        QTest::qWait(200);
        // After a quiet spacing, at once again.
        voice.say(QStringLiteral("停止"));
        QCOMPARE(voice.message(), QStringLiteral("停止"));
    }

    // A window in its role: named by its title unless it has a name.
    void windowRoles()
    {
        QWidget dialog;
        dialog.setWindowTitle(QStringLiteral("ABOUT US"));
        Accessible::MarkWindow(&dialog, QAccessible::Dialog);
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(&dialog);
        QCOMPARE(face->role(), QAccessible::Dialog);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("ABOUT US"));
        dialog.setAccessibleName(QStringLiteral("关于Lumo网络电台"));
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("关于Lumo网络电台"));
    }
};

QTEST_MAIN(TstAccessibleControls)
#include "tst_accessiblecontrols.moc"
