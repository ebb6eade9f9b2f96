#pragma once
// The media player the program plays its radio streams with, on libmpv.
//
// Everything runs on the thread that made the object (the UI thread): libmpv's
// wake-up callback only posts a queued call to drain(), which reads the events
// waiting and turns them into play-state changes. A live stream that drops
// while the user still wants it is opened again, with a bounded back-off,
// until the user stops it.
#include "platform/MediaPlayer.h"

#include <QByteArray>
#include <QStringList>
#include <QTimer>

#include <atomic>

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
    int playState() const override;
    std::optional<QString> getItemInfo(const QString &name) const override;
    int bufferingProgress() const override;
    void close() override;

    // What the engine is doing; the state number is derived from it alone.
    enum class Activity { Idle, Opening, Loaded, Running, Retrying };
    // Why it is idle.
    enum class IdleReason { NoMedia, MediaSet, UserStopped, OpenFailed, Ended };

private:
    Q_INVOKABLE void drain();
    void handleEndFile(int reason, int error);
    void open();
    void retry();
    void dropAudioFilters();
    void halt();
    void updateState();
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
    bool m_streamOpened = false;  // this play request has reached the stream once
    bool m_live = true;           // the open stream cannot seek: it has no end of its own
    qint64 m_entryId = -1;        // mpv's playlist entry we opened last
    bool m_entryStarted = false;  // its start-file came: later events are its own
    int m_retryCount = 0;
    QTimer m_retryTimer;
    QByteArray m_audioFilters;    // mpv's audio filters as configured
    bool m_filtersDropped = false; // let go for a stream that opened without sound
    QTimer m_silenceTimer;        // runs from the stream's opening until its sound starts

    double m_positionBase = 0;    // seconds played before the current connection
    mutable double m_timePos = 0; // position within the current connection, as last asked
    bool m_awaitingTitle = false; // the stream has not been named since it was opened
};
