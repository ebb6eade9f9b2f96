#pragma once
// The media player control the main window plays the streams with (A1).
// Operations and state numbers are the ones the playback code relies on; the
// engine behind them is an implementation's business.
#include <QObject>
#include <QString>
#include <optional>

// State numbers the program tells apart. Others (0, 4, 5, 8, 11) may be reported
// and must be tolerated by listeners.
enum class PlayState : int {
    Undefined = 0,
    Stopped = 1,
    Paused = 2,
    Playing = 3,
    Buffering = 6,
    Waiting = 7,
    Transitioning = 9,
    Ready = 10,
};

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MediaPlayer() override = default;

    virtual void setAutoStart(bool on) = 0;          // settings.autoStart
    virtual void setVolume(int volume) = 0;          // settings.volume, 0..100
    virtual int volume() const = 0;
    virtual void setUrl(const QString &url) = 0;     // URL: never plays by itself unless autoStart
    virtual QString url() const = 0;
    virtual void play() = 0;                         // controls.play
    virtual void stop() = 0;                         // controls.stop
    virtual double currentPosition() const = 0;      // controls.currentPosition, seconds
    virtual int playState() const = 0;               // a PlayState number
    // currentMedia.getItemInfo(name); nullopt when the item cannot be read.
    virtual std::optional<QString> getItemInfo(const QString &name) const = 0;
    virtual int bufferingProgress() const = 0;       // network.bufferingProgress, 0..100
    virtual void close() = 0;                        // releases the media
    // A hint that a play request may follow soon (the tray menu opens, the
    // pointer rests on the play mark): an engine that starts slowly may get
    // ready beforehand. Changes nothing anybody can observe but the time the
    // next play() takes.
    virtual void prepare() {}

signals:
    // Raised on the user-interface thread at every change of playState, and
    // once more while playing when a live stream's first title arrives.
    void PlayStateChange(int newState);
    // Raised on the user-interface thread when the stream names what plays
    // anew (a live station's title changes mid-play); getItemInfo("Title")
    // then reads the new name.
    void TitleChange();
    // Raised on the user-interface thread when a play request ends because
    // the stream cannot be played here at all (no sound output, nothing to
    // hear in it): asking again would not help. The player is then Ready.
    void PlaybackFailed();
};
