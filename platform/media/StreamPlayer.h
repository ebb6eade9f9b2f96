#pragma once
// The media player the program plays its radio streams with. It holds the
// whole policy of playing a station: what a play request opens (the
// channel's address, through the playlists it may name), the states a
// listener sees, the station's titles, the buffering percentage, the time
// played, and the retries while the request stands. The sound itself comes
// from the engine, a helper program (EngineProcess) that is asked only to
// "open this address" and tells what became of it.
//
// Idle in the tray, nothing of the engine is in memory: it is started on a
// play request, or beforehand on a hint that one may come (prepare()), and
// ended when the request ends (stop, close, or a stream that cannot play).
//
// The back-off: a stream that cannot be reached, or that drops, is reached
// for again after waits that grow to at most 30 s, each drawn at random below
// its step (ReconnectBackoff), until the user stops; a server that answers
// 503 or 429 with a Retry-After is asked no sooner than it said. The count
// starts again only once a connection has played for HealthyMs: a station
// that sends a burst and drops is asked no more often than the schedule
// allows. An address that does not start playing within
// OpenDeadlineMs (a station that trickles, or never answers), or a buffer that
// does not refill within as long, counts as a failed attempt. While a stream
// is said to play, the engine tells each second how much sound has gone to
// the output: when that stands still for StallMs (the engine or the sound
// server frozen), the attempt has failed too, and the next one gets a fresh
// engine. Only time spent playing counts towards HealthyMs.
#include "platform/media/MediaPlayer.h"
#include "platform/media/ReconnectBackoff.h"
#include "platform/media/StreamAttempt.h"
#include "platform/media/engine/EngineProtocol.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

class EngineProcess;

class StreamPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    // engineArguments: extra arguments of the engine's helper (tests and the
    // demo: "--output", "null").
    explicit StreamPlayer(const QStringList &engineArguments = {}, QObject *parent = nullptr);
    ~StreamPlayer() override;

    static constexpr int HealthyMs = 10000;
    static constexpr int OpenDeadlineMs = 10000;
    static constexpr int StallMs = 5000;

    // Where the engine's program is (tests); by default beside the program.
    void setEngineProgram(const QString &path);
    // Where the back-off draws its waits from (tests); by default the
    // system's random source.
    void setRandomSource(ReconnectBackoff::Random random);
    // The engine's process exists now (a play request stands, a hint came,
    // or it is on its way out).
    bool engineRunning() const;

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
    void prepare() override;
    void setStreamName(const QString &name) override;

    // What the player is doing; the state number is derived from it alone.
    enum class Activity { Idle, Opening, Loaded, Running, Retrying };
    // Why it is idle.
    enum class IdleReason { NoMedia, MediaSet, UserStopped, OpenFailed, Ended };

private:
    // How a stream that was asked for has gone.
    enum class Outcome {
        Dropped,     // it played, and the connection ended: reach for it again
        Unreachable, // it could not be opened: reach for it again
        Unplayable,  // it cannot be played here at all
    };

    void engineEvent(const engineprotocol::EventLine &event);
    void stalled();
    void runHealthy(bool playing);
    void sendName();
    void engineLost();
    bool ensureEngine();
    void open();
    void openNext();
    void ended(const engineprotocol::EventLine &event);
    void deadlinePassed();
    void streamGone(Outcome outcome, int laterMs = 0);
    void halt();
    void updateState();
    void announceTitle();
    void stopClock();

    EngineProcess *m_engine;
    QString m_url;
    bool m_autoStart = true;
    int m_volume = 100;

    Activity m_activity = Activity::Idle;
    IdleReason m_idleReason = IdleReason::NoMedia;
    bool m_refilling = false;     // playing, paused while the buffer refills
    int m_percent = 0;            // how full it is meanwhile
    PlayState m_state = PlayState::Undefined;

    bool m_wantPlay = false;      // the user asked for sound and has not stopped
    StreamAttempt m_attempt;      // the addresses that stand for the stream now
    QString m_address;            // the one open now
    quint64 m_streamId = 0;       // the engine's events of other streams count for nothing
    ReconnectBackoff m_backoff;   // counts the attempts in a row that did not play long enough
    QTimer m_retryTimer;
    QTimer m_deadline;            // opening, or refilling, must be done by then
    QTimer m_healthy;             // the connection has played long enough (runs while it plays)
    int m_healthyLeftMs = HealthyMs; // what the connection has still to play to be healthy
    QTimer m_stall;               // the sound has stood still while said to play
    qint64 m_playedMs = -1;       // sound gone to the output, as the engine told last
    QTimer m_idleEngine;          // an engine started on a hint that no play followed

    double m_positionBase = 0;    // seconds played before the clock's current run
    QElapsedTimer m_clock;        // runs while sound plays
    QString m_announcedTitle;     // the name last told with TitleChange
    QString m_stationTitle;       // what the station says plays, decoded once
    QString m_mediaTitle;         // the stream's own name: its address's last segment
    QString m_streamName;         // what the stream is called at the sound server
    QString m_sentName;           // the name the engine was told last
};
