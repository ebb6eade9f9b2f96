#pragma once
// The volume knob voldot: dragging it along the track painted on the main
// window (knob left edges 276..312 in Form1's client pixels) sets the player's
// volume, 2.8 steps per pixel, and its tooltip shows the volume in force.
#include <QObject>
#include <QPoint>
#include <functional>
#include <optional>

#include "MediaPlayer.h"

class QWidget;

// Track geometry, in Form1's client pixels.
constexpr int KnobTrackStart = 276;
constexpr int KnobTrackEnd = 312;

// The volume for a knob whose left edge is at `left`: (left - 276) * 2.8,
// rounded with halves to even, at most 100.
int VolumeForKnob(int left);

// One MouseMove of voldot. `button` is the mouse-button mask (1 left, 2 right,
// 4 middle), `cursorX` the pointer in screen pixels, `formLeftTwips` Form1's
// left edge in twips. Returns the knob's new left edge, or nullopt when the move
// is ignored: another button combination, or the pointer outside the band
// beside the track (the knob then keeps its place rather than snapping).
std::optional<int> KnobLeftFor(int button, int cursorX, int formLeftTwips);

// Applies the knob's moves to the knob widget and the player. Installed as an
// event filter on voldot, it turns mouse moves into voldot_MouseMove calls.
class VolumeKnob : public QObject {
    Q_OBJECT
public:
    // cursorPos: the pointer in screen pixels (GetCursorPos); formLeftTwips:
    // Form1's left edge in twips.
    VolumeKnob(MediaPlayer &A1, QWidget &voldot, std::function<int()> formLeftTwips,
               std::function<QPoint()> cursorPos = {}, QObject *parent = nullptr);

    void voldot_MouseMove(int button, int shift, float x, float y);

    // The pointer position read at the last processed move (Form1's CursorPos).
    QPoint CursorPos() const { return m_cursorPos; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MediaPlayer &m_player;
    QWidget &m_voldot;
    std::function<int()> m_formLeftTwips;
    std::function<QPoint()> m_readCursor;
    QPoint m_cursorPos;
};
