#include "playback/VolumeKnob.h"

#include <QCursor>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/desktop/Rounding.h"
#include "platform/desktop/WheelTurn.h"

namespace {
constexpr double VolumePerPixel = 2.8;
constexpr int WheelNotch = 120; // a wheel's notch in eighths of a degree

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

int KnobLeftForLevel(double level)
{
    if (!(level > 0)) // also NaN
        return KnobTrackStart;
    // Before any arithmetic: a level far past 1 would lose the knob's small
    // differences in the rounding of a huge number.
    level = std::min(level, 1.0);
    int best = KnobTrackStart;
    for (int left = KnobTrackStart; left <= KnobTrackEnd; ++left) {
        if (std::abs(VolumeForKnob(left) - level * 100) < std::abs(VolumeForKnob(best) - level * 100))
            best = left;
    }
    return best;
}

VolumeKnob::VolumeKnob(MediaPlayer &A1, QWidget &voldot, QObject *parent)
    : QObject(parent), m_player(A1), m_voldot(voldot), m_volume(A1.volume())
{
    m_voldot.installEventFilter(this);
    if (QWidget *window = m_voldot.parentWidget())
        window->installEventFilter(this);
    connect(&m_player, &MediaPlayer::VolumeChange, this, &VolumeKnob::follow);
}

QRect VolumeKnob::trackArea() const
{
    return QRect(KnobTrackStart, m_voldot.y(), KnobTrackEnd - KnobTrackStart + m_voldot.width(), m_voldot.height());
}

void VolumeKnob::voldot_MouseMove(int button, int, float, float)
{
    dragTo(button, QCursor::pos());
}

void VolumeKnob::dragTo(int button, QPoint cursorPos)
{
    if (button != 1)
        return;
    m_cursorPos = cursorPos;
    // The track lies on the window the knob sits on (Form1), asked where it is at each move.
    const int formLeftTwips = m_voldot.window()->x() * TwipsPerPixel;
    if (const auto left = KnobLeftFor(button, m_cursorPos.x(), formLeftTwips))
        moveTo(*left);
}

void VolumeKnob::step(int pixels)
{
    // A step goes from the volume in force. Start-up gives the player 50 and
    // leaves the knob at its designed place, which a drag reads as 39: a step
    // up from there would make it softer.
    int from = m_voldot.x();
    if (VolumeForKnob(from) != m_volume)
        from = KnobLeftForLevel(m_volume / 100.0);
    moveTo(std::clamp(from + pixels, KnobTrackStart, KnobTrackEnd));
}

void VolumeKnob::turn(int eighths)
{
    m_wheelRest += eighths;
    const int notches = m_wheelRest / WheelNotch;
    m_wheelRest -= notches * WheelNotch;
    if (notches != 0)
        step(notches);
}

void VolumeKnob::setLevel(double level)
{
    moveTo(KnobLeftForLevel(level), std::clamp(level, 0.0, 1.0));
}

void VolumeKnob::setStartVolume(int volume)
{
    m_player.setVolume(volume);
    m_volume = m_player.volume();
    m_levelAsked.reset();
    emit VolumeChanged(m_volume);
}

void VolumeKnob::follow(int volume)
{
    m_volume = volume;
    m_levelAsked.reset();
    m_voldot.move(KnobLeftForLevel(volume / 100.0), m_voldot.y());
    m_voldot.setToolTip(QStringLiteral("音量:") + QString::number(volume));
    m_voldot.setAccessibleDescription(m_voldot.toolTip());
    emit VolumeChanged(volume);
}

void VolumeKnob::moveTo(int left, std::optional<double> asked)
{
    // Only the horizontal position counts; the knob stays on its row.
    m_voldot.move(left, m_voldot.y());
    m_player.setVolume(VolumeForKnob(left));
    m_volume = m_player.volume();
    m_levelAsked = asked;
    m_voldot.setToolTip(QStringLiteral("音量:") + QString::number(m_volume));
    m_voldot.setAccessibleDescription(m_voldot.toolTip());
    emit VolumeChanged(m_volume);
}

bool VolumeKnob::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // Over the knob, or over the window where the track is.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (watched == &m_voldot
            || (watched == m_voldot.parentWidget() && trackArea().contains(wheel->position().toPoint()))) {
            turn(WheelTurn(wheel->angleDelta()));
            return true;
        }
    } else if (watched == &m_voldot && event->type() == QEvent::MouseMove) {
        // The pointer as it was when it moved, not when the event is handled:
        // on a busy desktop several moves may queue up.
        const auto *move = static_cast<QMouseEvent *>(event);
        dragTo(ButtonMask(move->buttons()), move->globalPosition().toPoint());
    }
    return QObject::eventFilter(watched, event);
}
