#pragma once
// The user's requests (play, stop, choose a channel) and the main window's
// status displays (marks, information and status lines, elapsed time,
// buffering percentage) following the media player A1. Every control asks
// here: the marks, the tray and channel menus, the keyboard, the notice
// pop-up and the desktop's media controls. Owns the request state nplay and
// Form1's Timer2, Timer4 and Timerbuff; the window only hands in a
// PlaybackView that writes its widgets.
//
// It owns the current channel and its address (CurrentStreamUrl) and the
// title of what plays (MediaTitle), and is their only writer: a settings
// load that makes the net radio current, and a notice that starts it, ask
// here like everyone else.
//
// A request takes effect as if it were made when no settings operation is
// running: the marks show it at once, a stop stops at once, but a stream is
// started only once the settings are in (a retry of a failed fetch first).
// A stop made before then means no stream is opened at all.
//
// The player's events carry the state and the title; the handlers go by what
// they carry and do not ask the player for either again.
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

#include "core/PlayerState.h"
#include "platform/media/MediaPlayer.h"
#include "settings/SettingsSource.h"

// What the controller writes on the main window; the window implements it.
class PlaybackView {
public:
    virtual ~PlaybackView() = default;
    virtual void setPlayMark(bool lit) = 0; // img_play: lit play mark (P_b1) or no picture (Picture1)
    virtual void setStopMark(bool lit) = 0; // img_stop: lit stop mark (P_b2) or no picture
    virtual void setLabel5(const QString &text) = 0;
    virtual void setLabel6(const QString &text) = 0;
    virtual void setLabel8(const QString &text) = 0;
    // The channel button's look: SkinUp and SkinOver loaded from these
    // picture files, and its tooltip.
    virtual void setChannelLook(const QString &skinUpFile, const QString &skinOverFile, const QString &tip) = 0;
};

// Elapsed time as "mm:ss": whole seconds (halves to even), minutes with at
// least two digits. Negative or undefined positions read 00:00.
QString FormatElapsed(double seconds);

class PlaybackController : public QObject {
    Q_OBJECT
public:
    // A play request first has `settings` finish what it is doing and retry a
    // failed fetch, so that it plays what the station names now.
    PlaybackController(MediaPlayer &A1, SettingsSource &settings, PlaybackView &view, QObject *parent = nullptr);

    // 1 from a play request until the next stop request (or until the player
    // finds the stream cannot be played here at all), else 0. It records the
    // user's request, not the player's state.
    qint16 nplay = 0;

    // The requests. A second play while one stands, and a stop while none
    // does, change nothing.
    void play();
    void stop();
    void toggle(); // play when nothing is requested, else stop
    // The channel button's look and the channel's stream, then stop and play:
    // choosing a channel always leaves it playing, the current one restarted.
    void chooseChannel(Channel channel);
    // The channel becomes current with the address the settings hold now, for
    // the next play request: what plays, and the channel button, stay as they
    // are. A settings load does this for the net radio.
    void makeCurrent(Channel channel);
    // The program is ending: no stream is started any more.
    void shutdown();
    // The settings were loaded again. A play request that found no stream
    // address (a first start with the station's server away) plays now, if
    // they name one: the channel it asked for, whatever the load made current.
    void settingsLoaded();

    // The stream address of the current channel.
    const QString &CurrentStreamUrl() const { return m_currentStreamUrl; }
    // "标题：" and the name of what plays, as the information line shows it.
    const QString &MediaTitle() const { return m_mediaTitle; }

    // The handlers of the play and stop marks. The arguments are those of a
    // mouse press and are not used.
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
    void A1_PlayStateChange(PlayState newState);
    void A1_PlaybackFailed();
    void A1_TitleChange(const QString &title);
    void Timer2_Timer();
    void Timerbuff_Timer();
    void Timer4_Timer();

signals:
    // nplay changed.
    void RequestChange(qint16 nplay);
    // The player was given the stream of this channel to play.
    void StreamGiven(Channel channel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startStream();
    void give(Channel channel, const QString &address);
    const QString &addressOf(Channel channel) const;
    void setRequest(qint16 value);
    void enable(QTimer &timer);

    MediaPlayer &m_player;
    SettingsSource &m_settings;
    PlaybackView &m_view;
    QTimer m_timer2;
    QTimer m_timer4;
    QTimer m_timerbuff;
    bool m_displayShown = true;
    // Enabled by the player's states; they run only while the display is shown.
    bool m_timer2Enabled = false;
    bool m_timerbuffEnabled = false;
    // A play request waits for the settings; its stream starts when they are in.
    bool m_waiting = false;
    // The current channel and its address: the stream a play request plays.
    Channel m_current = Channel::Net;
    QString m_currentStreamUrl;
    // The channel just chosen: it becomes current when the play it asked for
    // starts, with the address the settings hold by then (a fetch and its
    // load may come first).
    std::optional<Channel> m_chosen;
    // The channel of the standing request's stream, and whether the player
    // was given an address for it.
    Channel m_requested = Channel::Net;
    bool m_streamGiven = false;
    // The standing request had no address to give: the status line says it waits.
    bool m_waitsForAddress = false;
    bool m_shutDown = false;
    // The player's last reported state was Playing.
    bool m_playing = false;
    // The last stream could not be played here at all.
    bool m_cannotPlay = false;
    // The name of what plays, as the player last reported it for this stream.
    std::optional<QString> m_title;
    QString m_mediaTitle;
};
