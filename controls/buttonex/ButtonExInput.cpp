// ButtonEx: mouse, keyboard and focus. Each input draws its visual state
// through DrawButton and goes out to the container through RaiseButtonEvent.
// The pointer leaving is noticed from Qt's leave notifications and from moves
// that land outside the control or in a hole of its skin, so nothing has to
// poll while the pointer rests on the button.
#include "controls/buttonex/ButtonEx.h"

#include "platform/desktop/Rounding.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

using namespace buttonex;

namespace {

short buttonBits(Qt::MouseButtons b)
{
    short out = 0;
    if (b & Qt::LeftButton) out |= 1;
    if (b & Qt::RightButton) out |= 2;
    if (b & Qt::MiddleButton) out |= 4;
    return out;
}

short shiftBits(Qt::KeyboardModifiers m)
{
    short out = 0;
    if (m & Qt::ShiftModifier) out |= 1;
    if (m & Qt::ControlModifier) out |= 2;
    if (m & Qt::AltModifier) out |= 4;
    return out;
}

// The classic virtual key code of a Qt key (letters and digits are their ASCII codes).
short keyCode(int key)
{
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return short(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return short(112 + key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

float toTwips(qreal pixels)
{
    return float(pixels) * float(TwipsPerPixel);
}

} // namespace

// ---- events raised to the container -----------------------------------------

void ButtonEx::RaiseButtonEvent(const QString &EventName, const QVariantList &Params)
{
    const auto i16 = [&](int i) { return short(i < Params.size() ? Params[i].toInt() : 0); };
    const auto f32 = [&](int i) { return i < Params.size() ? Params[i].toFloat() : 0.0f; };
    if (EventName == QLatin1String("Click")) {
        emit Click();
    } else if (EventName == QLatin1String("KeyDown")) {
        short code = i16(0), shift = i16(1);
        emit KeyDown(code, shift);
    } else if (EventName == QLatin1String("KeyPress")) {
        short ascii = i16(0);
        emit KeyPress(ascii);
    } else if (EventName == QLatin1String("KeyUp")) {
        short code = i16(0), shift = i16(1);
        emit KeyUp(code, shift);
    } else if (EventName == QLatin1String("MouseDown")) {
        emit MouseDown(i16(0), i16(1), f32(2), f32(3));
    } else if (EventName == QLatin1String("MouseMove")) {
        emit MouseMove(i16(0), i16(1), f32(2), f32(3));
    } else if (EventName == QLatin1String("MouseUp")) {
        emit MouseUp(i16(0), i16(1), f32(2), f32(3));
    } else if (EventName == QLatin1String("MouseExit")) {
        const bool repeat = m_LastHoverEvent == QLatin1String("MouseExit");
        m_LastHoverEvent = QStringLiteral("MouseExit");
        if (!repeat)
            emit MouseExit();
    } else if (EventName == QLatin1String("MouseEnter")) {
        const bool repeat = m_LastHoverEvent == QLatin1String("MouseEnter");
        m_LastHoverEvent = QStringLiteral("MouseEnter");
        if (!repeat)
            emit MouseEnter();
    } else if (EventName == QLatin1String("Resize")) {
        emit Resize();
    }
}

// ---- mouse -------------------------------------------------------------------

void ButtonEx::OnMouseDown(short Button, short Shift, float X, float Y)
{
    if (Button == 1) {
        m_Value = m_ButtonState == StateDown ? 1 : 0;
        DrawButton(StateDown);
    }
    RaiseButtonEvent(QStringLiteral("MouseDown"), {Button, Shift, toTwips(X), toTwips(Y)});
}

void ButtonEx::OnMouseMove(short Button, short Shift, float X, float Y)
{
    if (m_UserMode && !m_HoverTracking) {
        m_HoverTracking = true; // the first move over the control only starts tracking
    } else if (Button == 0 && m_ButtonState != StateOver) {
        DrawButton(StateOver);
    } else if (Button == 1 && m_ButtonState != StateDown) {
        DrawButton(StateDown);
    }
    if (X >= 0 && X <= width() && Y >= 0 && Y <= height()) {
        RaiseButtonEvent(QStringLiteral("MouseEnter"));
        RaiseButtonEvent(QStringLiteral("MouseMove"), {Button, Shift, toTwips(X), toTwips(Y)});
    }
}

void ButtonEx::OnMouseUp(short Button, short Shift, float X, float Y)
{
    if (Button == 1)
        DrawButton(StateUp);
    RaiseButtonEvent(QStringLiteral("MouseUp"), {Button, Shift, toTwips(X), toTwips(Y)});
}

// The pointer is on something else now: tracking stops, MouseExit goes out
// (once per visit) and the normal look comes back.
void ButtonEx::HoverLeft()
{
    m_HoverTracking = false;
    RaiseButtonEvent(QStringLiteral("MouseExit"));
    if (m_ButtonState != StateUp)
        DrawButton(StateUp);
}

bool ButtonEx::pointerOver(const QPointF &pos) const
{
    const QPoint p(int(std::floor(pos.x())), int(std::floor(pos.y())));
    return rect().contains(p) && (m_outline.isEmpty() || m_outline.contains(p));
}

void ButtonEx::mousePressEvent(QMouseEvent *e)
{
    if (!pointerOver(e->position())) {
        e->ignore(); // a hole of the skin belongs to whatever lies beneath
        return;
    }
    m_pressedButtons |= buttonBits(e->button());
    OnMouseDown(buttonBits(e->button()), shiftBits(e->modifiers()), float(e->position().x()),
                float(e->position().y()));
}

void ButtonEx::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF pos = e->position();
    const short buttons = buttonBits(e->buttons());
    if (!pointerOver(pos)) {
        // Outside (the control still gets moves while a button is held) or
        // over a hole: the pointer is on another window.
        if (m_UserMode)
            HoverLeft();
        else if (!rect().contains(pos.toPoint()))
            OnMouseMove(buttons, shiftBits(e->modifiers()), float(pos.x()), float(pos.y()));
        return;
    }
    OnMouseMove(buttons, shiftBits(e->modifiers()), float(pos.x()), float(pos.y()));
}

void ButtonEx::mouseReleaseEvent(QMouseEvent *e)
{
    const QPointF pos = e->position();
    const short button = buttonBits(e->button());
    const bool pressedHere = m_pressedButtons & button;
    m_pressedButtons &= ~button;
    if (!pressedHere && !pointerOver(pos)) {
        e->ignore(); // let go over a hole after a press that was not ours
        return;
    }
    OnMouseUp(button, shiftBits(e->modifiers()), float(pos.x()), float(pos.y()));
    // The click: a left button let go over the control it was pressed on.
    if (button == 1 && pointerOver(pos))
        RaiseButtonEvent(QStringLiteral("Click"));
}

void ButtonEx::leaveEvent(QEvent *e)
{
    if (m_UserMode && m_HoverTracking)
        HoverLeft();
    QWidget::leaveEvent(e);
}

// ---- size, focus, keys --------------------------------------------------------

void ButtonEx::OnResize()
{
    if (size() == m_handledSize)
        return;
    m_handledSize = size();
    DrawButton(StateUp);
    RaiseButtonEvent(QStringLiteral("Resize"));
}

void ButtonEx::resizeEvent(QResizeEvent *)
{
    OnResize();
}

void ButtonEx::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The 2x surface carries a device pixel ratio of 2: it covers the same area.
    p.drawImage(0, 0, m_sharpSurface.isNull() ? m_surface : m_sharpSurface);
}

void ButtonEx::focusInEvent(QFocusEvent *)
{
    m_ShowFocus = true;
    DrawButton(m_ButtonState);
}

void ButtonEx::focusOutEvent(QFocusEvent *)
{
    m_ShowFocus = false;
    DrawButton(m_ButtonState);
}

void ButtonEx::keyPressEvent(QKeyEvent *e)
{
    const short shift = shiftBits(e->modifiers());
    RaiseButtonEvent(QStringLiteral("KeyDown"), {keyCode(e->key()), shift});
    const QString text = e->text();
    if (text.size() == 1 && text[0].unicode() < 0x8000)
        RaiseButtonEvent(QStringLiteral("KeyPress"), {int(text[0].unicode())});
}

void ButtonEx::keyReleaseEvent(QKeyEvent *e)
{
    RaiseButtonEvent(QStringLiteral("KeyUp"), {keyCode(e->key()), shiftBits(e->modifiers())});
}

bool ButtonEx::event(QEvent *e)
{
    if (e->type() == QEvent::Shortcut && m_shortcutId
        && static_cast<QShortcutEvent *>(e)->shortcutId() == m_shortcutId) {
        // An access key clicks the control without any drawing.
        RaiseButtonEvent(QStringLiteral("Click"));
        return true;
    }
    return QWidget::event(e);
}
