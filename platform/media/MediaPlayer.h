#pragma once
// The media player the main window plays the streams with. The playback code
// relies on these operations and state numbers; the engine behind them is an
// implementation's business.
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

    // On: setting an address starts playing it at once. The program turns it off.
    virtual void setAutoStart(bool on) = 0;
    virtual void setVolume(int volume) = 0;          // 0 silent .. 100 full
    virtual int volume() const = 0;                  // the volume in force
    virtual void setUrl(const QString &url) = 0;     // the stream the next play() opens
    virtual QString url() const = 0;
    // Opens the stream and plays it; state changes follow. While the request
    // stands, a stream that cannot be reached or that drops is reached for
    // again, waiting longer each time, until stop().
    virtual void play() = 0;
    virtual void stop() = 0;                         // ends the request; the state becomes Stopped
    virtual double currentPosition() const = 0;      // seconds played since the request
    virtual PlayState playState() const = 0;
    // A named item of the media playing: "Title" is the name of what plays
    // (a live station's title, else the stream's own name), possibly empty.
    // nullopt when the item cannot be read (nothing open).
    virtual std::optional<QString> getItemInfo(const QString &name) const = 0;
    virtual int bufferingProgress() const = 0;       // percent 0..100 of the buffer filled
    virtual void close() = 0;                        // releases the media
    // A hint that a play request may follow soon (the tray menu opens, the
    // pointer rests on the play mark): an engine that starts slowly may get
    // ready beforehand. Changes nothing anybody can observe but the time the
    // next play() takes.
    virtual void prepare() {}
    // The name of what plays for the desktop (the channel's): the sound
    // server shows it, with the station's title, for the stream.
    virtual void setStreamName(const QString &name) { Q_UNUSED(name); }

signals:
    // Raised on the user-interface thread at every change of playState, with
    // the new state, and only then.
    void PlayStateChange(PlayState newState);
    // Raised on the user-interface thread whenever the name of what plays
    // changes (the stream's own name as it opens, a live station's title
    // when it comes and each time it changes), with the new name as
    // getItemInfo("Title") reads it from then on. Listeners keep the last one.
    void TitleChange(const QString &title);
    // Raised on the user-interface thread when a play request ends because
    // the stream cannot be played here at all (no sound output can be opened,
    // nothing in the stream to play): asking again would not help. The
    // player is idle (Ready) by then and the request is over.
    void PlaybackFailed();
    // Raised on the user-interface thread when the volume was changed outside
    // the program (the desktop's mixer), with the volume in force from then on.
    void VolumeChange(int volume);
};
