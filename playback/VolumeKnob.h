#pragma once
// The volume knob voldot: dragging it along the track painted on the main
// window (knob left edges 276..312 in Form1's client pixels) sets the player's
// volume, 2.8 steps per pixel, and its tooltip shows the volume in force. The
// wheel, the arrow keys and the desktop's media controls move the same knob
// through the same mapping, so every volume the player gets is one a drag
// could have set.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <optional>

#include "platform/media/MediaPlayer.h"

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

// The knob place whose volume lies nearest `level` (0 silent .. 1 full), for
// a volume asked for as a fraction; outside 0..1 it is the track's end.
int KnobLeftForLevel(double level);

// Applies the knob's moves to the knob widget and the player; the only code
// that sets the player's volume. Installed as an
// event filter on voldot: a mouse move becomes voldot_MouseMove, a wheel turn
// one step along the track per notch. The track is placed on the window that
// voldot sits on, and the wheel anywhere over it turns the knob too: the knob
// moves a pixel a notch, so a wheel taken by the 8-pixel knob alone would lose
// it from under the pointer after a few notches.
class VolumeKnob : public QObject {
    Q_OBJECT
public:
    VolumeKnob(MediaPlayer &A1, QWidget &voldot, QObject *parent = nullptr);

    // A move with the pointer where the system says it is now.
    void voldot_MouseMove(int button, int shift, float x, float y);
    // `pixels` steps along the track (the wheel, an arrow key); stops at its ends.
    void step(int pixels);
    // A wheel turned by `eighths` of a degree, up (positive) louder: one step
    // per notch, what is short of a notch kept for the next turn. The wheel
    // over the knob and over the tray icon both turn it.
    void turn(int eighths);
    // The knob to the place nearest `level` (0..1), asked for as a fraction
    // (the desktop's media controls, a screen reader's slider).
    void setLevel(double level);
    // The volume the program starts with: the player gets it and everyone
    // hears of it, while the knob keeps its designed place and has no
    // tooltip yet (a drag there would read 39, not 50).
    void setStartVolume(int volume);
    // The volume in force, as the player read it back when it was last set
    // (or, after the desktop's mixer set it, as the player reported it).
    int volume() const { return m_volume; }
    // The volume in force as a fraction: as it was asked through setLevel
    // (0.8), not as the knob's nearest place gave it (81), as long as the
    // knob has not moved since; whoever set it reads back what they set.
    double level() const { return m_levelAsked.value_or(m_volume / 100.0); }
    // The player's volume was set outside the program (the desktop's mixer):
    // the knob shows it, and the player keeps the volume it was given.
    void follow(int volume);

    // The pointer position read at the last processed move (Form1's CursorPos).
    QPoint CursorPos() const { return m_cursorPos; }

signals:
    // The player was given this volume: the knob moved, or the start volume was set.
    void VolumeChanged(int volume);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The track on voldot's window: every place the knob can take, on its row.
    QRect trackArea() const;
    void dragTo(int button, QPoint cursorPos);
    void moveTo(int left, std::optional<double> asked = std::nullopt);

    MediaPlayer &m_player;
    QWidget &m_voldot;
    QPoint m_cursorPos;
    int m_volume; // the one copy of the volume in force; the player only hears it
    std::optional<double> m_levelAsked; // the level the knob's place was asked for, if it was
    int m_wheelRest = 0; // eighths of a degree short of a whole notch
};
