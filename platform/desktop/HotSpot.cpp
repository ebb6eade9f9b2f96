/*
 * Turns a label's mouse events into MouseDown, MouseMove and Click signals, with positions
 * relative to the area. A press notes in pressed_ whether its button counts, and the release reads
 * and clears that flag to decide on a Click. After makeButton, the keys run the given callback
 * directly and emit no Click.
 */
#include "platform/desktop/HotSpot.h"

#include "platform/desktop/AccessibleControls.h"

#include <QKeyEvent>
#include <QMouseEvent>

HotSpot::HotSpot(const QString &name, const QRect &place, QWidget *parent) : QLabel(parent)
{
    setObjectName(name);
    setGeometry(place);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText); // what a spot says comes from its window, never markup
}

int HotSpot::ButtonBits(Qt::MouseButtons buttons)
{
    // Left and middle together give 1 + 4 = 5.
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0)
         | (buttons & Qt::MiddleButton ? 4 : 0);
}

int HotSpot::ShiftBits(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
         | (modifiers & Qt::AltModifier ? 4 : 0);
}

void HotSpot::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    pressed_ = (event->button() & clickButtons_) != 0;
    emit MouseDown(ButtonBits(event->button()), ShiftBits(event->modifiers()),
                   float(event->position().x()), float(event->position().y()));
}

void HotSpot::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // A move has no button of its own, so this reports the ones held down.
    emit MouseMove(ButtonBits(event->buttons()), ShiftBits(event->modifiers()),
                   float(event->position().x()), float(event->position().y()));
}

void HotSpot::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool wasPressed = pressed_;
    pressed_ = false;
    // With left and right both down, the first release still finds a button held and gives no
    // Click; the second finds pressed_ already cleared.
    if (wasPressed && event->buttons() == Qt::NoButton && rect().contains(event->position().toPoint()))
        emit Click();
}

void HotSpot::makeButton(std::function<void()> press, QAccessible::Role role)
{
    // Copied before the move below, as the key handler needs its own.
    press_ = press;
    setFocusPolicy(Qt::StrongFocus);
    Accessible::MarkButton(this, std::move(press), role);
}

void HotSpot::keyPressEvent(QKeyEvent *event)
{
    // Space and Return press a button; every other key is its window's.
    const int key = event->key();
    // The numeric pad's Enter carries KeypadModifier, so that one is let through.
    if (press_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        press_();
        return;
    }
    QLabel::keyPressEvent(event);
}
