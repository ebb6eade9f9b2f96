#include "VolumeKnob.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>

#include "Rounding.h"

namespace {
constexpr double VolumePerPixel = 2.8;

// The button mask a mouse event carries, as the knob's handler counts it.
int ButtonMask(Qt::MouseButtons buttons)
{
    int mask = 0;
    if (buttons & Qt::LeftButton)
        mask |= 1;
    if (buttons & Qt::RightButton)
        mask |= 2;
    if (buttons & Qt::MiddleButton)
        mask |= 4;
    return mask;
}

int ShiftMask(Qt::KeyboardModifiers modifiers)
{
    int mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= 1;
    if (modifiers & Qt::ControlModifier)
        mask |= 2;
    if (modifiers & Qt::AltModifier)
        mask |= 4;
    return mask;
}
} // namespace

int VolumeForKnob(int left)
{
    const long long v = RoundHalfEven((left - KnobTrackStart) * VolumePerPixel);
    return int(std::clamp<long long>(v, 0, 100));
}

std::optional<int> KnobLeftFor(int button, int cursorX, int formLeftTwips)
{
    if (button != 1)
        return std::nullopt;
    // The fixed 15 twips per pixel, whatever the screen's own resolution.
    const double f = double(formLeftTwips) / TwipsPerPixel;
    if (cursorX < f + KnobTrackStart || cursorX > f + KnobTrackEnd)
        return std::nullopt;
    const long long left = RoundHalfEven(cursorX - f);
    return int(std::clamp<long long>(left, KnobTrackStart, KnobTrackEnd));
}

VolumeKnob::VolumeKnob(MediaPlayer &A1, QWidget &voldot, std::function<int()> formLeftTwips,
                       std::function<QPoint()> cursorPos, QObject *parent)
    : QObject(parent)
    , m_player(A1)
    , m_voldot(voldot)
    , m_formLeftTwips(std::move(formLeftTwips))
    , m_readCursor(cursorPos ? std::move(cursorPos) : std::function<QPoint()>([] { return QCursor::pos(); }))
{
    m_voldot.installEventFilter(this);
}

void VolumeKnob::voldot_MouseMove(int button, int, float, float)
{
    if (button != 1)
        return;
    m_cursorPos = m_readCursor();
    const int formLeft = m_formLeftTwips ? m_formLeftTwips() : 0;
    const auto left = KnobLeftFor(button, m_cursorPos.x(), formLeft);
    if (!left)
        return;
    // Only the horizontal position counts; the knob stays on its row.
    m_voldot.move(*left, m_voldot.y());
    m_player.setVolume(VolumeForKnob(*left));
    m_voldot.setToolTip(QStringLiteral("音量:") + QString::number(m_player.volume()));
}

bool VolumeKnob::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_voldot && event->type() == QEvent::MouseMove) {
        const auto *move = static_cast<QMouseEvent *>(event);
        voldot_MouseMove(ButtonMask(move->buttons()), ShiftMask(move->modifiers()),
                         float(move->position().x()), float(move->position().y()));
    }
    return QObject::eventFilter(watched, event);
}
