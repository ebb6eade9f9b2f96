#pragma once
// Turns play and stop requests into calls on the media player A1 and keeps the
// main window's status displays (marks, Label5/6/8, buffering percentage)
// following the player. Owns Form1's Timer2, Timer4 and Timerbuff; the window
// only hands in a PlaybackView that writes its widgets.
#include <QObject>
#include <QString>
#include <QTimer>

#include "platform/MediaPlayer.h"
#include "core/PlayerState.h"
#include "settings/SettingsRetry.h"

// What the controller writes on the main window; the window implements it.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    virtual void setPlayMark(bool lit) = 0; // img_play: lit play mark (P_b1) or no picture (Picture1)
    virtual void setStopMark(bool lit) = 0; // img_stop: lit stop mark (P_b2) or no picture
    virtual void setLabel5(const QString &text) = 0;
    virtual void setLabel6(const QString &text) = 0;
    virtual void setLabel8(const QString &text) = 0;
};

// Elapsed time as "mm:ss": whole seconds (halves to even), minutes with at
// least two digits. Negative or undefined positions read 00:00.
QString FormatElapsed(double seconds);

class PlaybackController : public QObject {
    Q_OBJECT
public:
    // A play request first has `settings` retry a failed fetch (fetch, load and
    // point the guide pane again), so that it plays what the station names now.
    PlaybackController(MediaPlayer &A1, PlayerState &state, qint16 &nplay, SettingsRetry &settings,
                       PlaybackView &view, QObject *parent = nullptr);

    // Requests from the hot spots, the tray menu and channel switching. The
    // arguments are those of a mouse press and are not used.
    void img_play_MouseDown(int button, int shift, float x, float y);
    void img_stop_MouseDown(int button, int shift, float x, float y);

    QTimer *Timer2() { return &m_timer2; }       // 100 ms, elapsed time
    QTimer *Timer4() { return &m_timer4; }       // 3500 ms, information line
    QTimer *Timerbuff() { return &m_timerbuff; } // 10 ms, buffering percentage

    // Whether the window that shows the displays is up. The elapsed time and
    // the buffering percentage are seen only there: while it is hidden their
    // timers rest instead of asking the player ten or a hundred times a second,
    // and showing it brings both up to date at once. Shown until told otherwise.
    void setDisplayShown(bool shown);
    // Follows `window`'s own showing and hiding from now on.
    void followDisplay(QObject *window);

    // Handlers; public so that tests can drive them directly.
    void A1_PlayStateChange(int newState);
    void Timer2_Timer();
    void Timerbuff_Timer();
    void Timer4_Timer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void enable(QTimer &timer);

    MediaPlayer &m_player;
    PlayerState &m_state;
    qint16 &m_nplay;
    SettingsRetry &m_settings;
    PlaybackView &m_view;
    QTimer m_timer2;
    QTimer m_timer4;
    QTimer m_timerbuff;
    bool m_displayShown = true;
    // Enabled by the player's states; they run only while the display is shown.
    bool m_timer2Enabled = false;
    bool m_timerbuffEnabled = false;
};
