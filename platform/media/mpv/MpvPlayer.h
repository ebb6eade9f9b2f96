#pragma once
// The media player the program plays its radio streams with, on libmpv.
//
// Everything runs on the thread that made the object (the UI thread): libmpv's
// wake-up callback only posts a queued call to drain(), which reads the events
// waiting and turns them into play-state changes. While the user wants sound,
// a stream that cannot be reached or that drops is opened again, waiting
// longer each time (up to 30 s), until the user stops it; what no new attempt
// could mend (no sound output) ends the request with PlaybackFailed.
//
// A stream address may serve a playlist: libmpv opens the entries it names in
// order, each one first passing this player's check (StreamAttempt), and the
// first that plays is the channel's stream from then on.
#include "platform/media/MediaPlayer.h"
#include "platform/media/mpv/StreamAttempt.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <initializer_list>

struct mpv_handle;

class MpvPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    // extraOptions: mpv options "name=value" applied after ours (tests use
    // them for ao=pcm / ao=null). Options in the environment variable
    // LUMO_MPV_OPTIONS (separated by ';') come before them: a hook for
    // test runs of the whole program on machines without a sound device.
    explicit MpvPlayer(const QStringList &extraOptions = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

    // Milliseconds to wait before the next attempt to reach the stream, after
    // `failures` attempts in a row that failed.
    static int retryDelayMs(int failures);

    // False when libmpv could not be set up; the player then stays Undefined.
    bool isValid() const { return m_mpv != nullptr; }

    void setAutoStart(bool on) override;
    void setVolume(int volume) override;
    int volume() const override;
    void setUrl(const QString &url) override;
    QString url() const override;
    void play() override;
    void stop() override;
    double currentPosition() const override;
    PlayState playState() const override;
    std::optional<QString> getItemInfo(const QString &name) const override;
    int bufferingProgress() const override;
    void close() override;

    // What the engine is doing; the state number is derived from it alone.
    enum class Activity { Idle, Opening, Loaded, Running, Retrying };
    // Why it is idle.
    enum class IdleReason { NoMedia, MediaSet, UserStopped, OpenFailed, Ended };

private:
    // How a stream that was asked for has gone.
    enum class Outcome {
        Dropped,     // it played, and the connection ended: reach for it again
        Unreachable, // it could not be opened: reach for it again
        Finished,    // a file (not a live stream) played to its end
        Unplayable,  // it cannot be played here at all
    };

    Q_INVOKABLE void drain();
    void handleEndFile(qint64 entry, int reason, int error);
    void admitEntry(quint64 hook);
    void streamGone(Outcome outcome);
    void command(std::initializer_list<const char *> args);
    void open();
    void retry();
    void dropAudioFilters();
    void halt();
    void updateState();
    void announceTitle();
    void applyOptions(const QStringList &options);

    mpv_handle *m_mpv = nullptr;
    std::atomic<bool> m_drainQueued{false};
    QString m_url;
    bool m_autoStart = true;
    int m_volume = 100;

    Activity m_activity = Activity::Idle;
    IdleReason m_idleReason = IdleReason::NoMedia;
    bool m_pausedForCache = false;
    PlayState m_state = PlayState::Undefined;

    bool m_wantPlay = false;      // the user asked for sound and has not stopped
    bool m_live = true;           // the open stream cannot seek: it has no end of its own
    StreamAttempt m_attempt;      // the playlist entries that stand for the stream now
    qint64 m_loadingEntry = -1;   // the entry mpv started last, ours or not
    qint64 m_entryId = -1;        // the same when it is ours: its events are the stream's
    int m_retryCount = 0;         // attempts in a row that found no sound
    QTimer m_retryTimer;
    QByteArray m_audioFilters;    // mpv's audio filters as configured
    bool m_filtersDropped = false; // let go for a stream that opened without sound
    QTimer m_silenceTimer;        // runs from the stream's opening until its sound starts

    double m_positionBase = 0;    // seconds played before the current connection
    mutable double m_timePos = 0; // position within the current connection, as last asked
    QString m_announcedTitle;     // the name last told with TitleChange
    QString m_stationTitle;       // what the station says plays, decoded once
    QString m_mediaTitle;         // mpv's own name for the media
};
