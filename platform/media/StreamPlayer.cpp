#include "platform/media/StreamPlayer.h"

#include "platform/media/EngineProcess.h"
#include "platform/media/PlaylistReader.h"
#include "platform/media/StreamText.h"

#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lumoMedia, "lumo.media", QtWarningMsg)

using engineprotocol::CommandLine;
using engineprotocol::End;
using engineprotocol::Event;
using engineprotocol::EventLine;

namespace {

CommandLine volumeCommand(int volume)
{
    CommandLine line;
    line.command = engineprotocol::Command::Volume;
    line.value = volume;
    return line;
}

CommandLine stopCommand()
{
    CommandLine line;
    line.command = engineprotocol::Command::Stop;
    return line;
}

// An engine started on a hint is ended when no play request follows this soon.
constexpr int kIdleEngineMs = 60000;

// The one place where the player's condition becomes a state number.
PlayState mapState(StreamPlayer::Activity activity, StreamPlayer::IdleReason why, bool refilling)
{
    using A = StreamPlayer::Activity;
    using R = StreamPlayer::IdleReason;
    switch (activity) {
    case A::Opening:
        return PlayState::Transitioning;
    case A::Loaded:
        return PlayState::Buffering;
    case A::Running:
        return refilling ? PlayState::Buffering : PlayState::Playing;
    case A::Retrying:
        return PlayState::Waiting;
    case A::Idle:
        break;
    }
    switch (why) {
    case R::NoMedia:
        return PlayState::Undefined;
    case R::MediaSet:
    case R::OpenFailed:
        return PlayState::Ready;
    case R::UserStopped:
    case R::Ended:
        return PlayState::Stopped;
    }
    return PlayState::Undefined;
}

// The stream's own name until the station names what plays: the last
// segment of its address ("fm.mp3"), or the address itself.
QString streamName(const QString &address)
{
    const QString name = QUrl(address).fileName();
    return name.isEmpty() ? address : name;
}

// How long a refusing server asked to be left alone: only "busy" (503) and
// "too many requests" (429) say "later" with their Retry-After.
int laterMsOf(const EventLine &event)
{
    const bool busy = event.end == End::Busy || event.value == 503 || event.value == 429;
    if (!busy || event.retryAfterS < 0)
        return 0;
    return int(std::min<long>(event.retryAfterS, ReconnectBackoff::MaxLaterMs / 1000)) * 1000;
}

} // namespace

StreamPlayer::StreamPlayer(const QStringList &engineArguments, QObject *parent)
    : MediaPlayer(parent)
    , m_engine(new EngineProcess(engineArguments, this))
{
    connect(m_engine, &EngineProcess::event, this, &StreamPlayer::engineEvent);
    connect(m_engine, &EngineProcess::lost, this, &StreamPlayer::engineLost);
    connect(m_engine, &EngineProcess::missing, this, [this] {
        // Without its engine the program plays nothing, now or later.
        if (m_activity != Activity::Idle && m_activity != Activity::Retrying) {
            ++m_streamId;
            streamGone(Outcome::Unplayable);
        }
    });
    m_retryTimer.setSingleShot(true);
    // A coarse timer may fire a little early; a server that said "later" is
    // asked no sooner than it said.
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (m_wantPlay && m_activity == Activity::Retrying)
            open();
    });
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(OpenDeadlineMs);
    connect(&m_deadline, &QTimer::timeout, this, &StreamPlayer::deadlinePassed);
    m_healthy.setSingleShot(true);
    connect(&m_healthy, &QTimer::timeout, this, [this] {
        m_healthyLeftMs = 0;
        m_backoff.reset();
    });
    m_stall.setSingleShot(true);
    m_stall.setInterval(StallMs);
    connect(&m_stall, &QTimer::timeout, this, &StreamPlayer::stalled);
    m_idleEngine.setSingleShot(true);
    m_idleEngine.setInterval(kIdleEngineMs);
    connect(&m_idleEngine, &QTimer::timeout, this, [this] {
        if (m_activity == Activity::Idle && !m_wantPlay)
            m_engine->end();
    });
}

StreamPlayer::~StreamPlayer() = default;

void StreamPlayer::setEngineProgram(const QString &path)
{
    m_engine->setProgram(path);
}

bool StreamPlayer::engineRunning() const
{
    return m_engine->hasProcess();
}

void StreamPlayer::setRandomSource(ReconnectBackoff::Random random)
{
    m_backoff = ReconnectBackoff(std::move(random));
}

void StreamPlayer::setAutoStart(bool on)
{
    m_autoStart = on;
}

void StreamPlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    m_engine->send(volumeCommand(m_volume));
}

int StreamPlayer::volume() const
{
    return m_volume;
}

void StreamPlayer::setUrl(const QString &url)
{
    const bool busy = m_activity != Activity::Idle;
    if (url == m_url && !busy && m_idleReason != IdleReason::NoMedia && !m_autoStart)
        return; // the same stream, already set and not playing: nothing changes
    m_url = url;
    halt();
    m_idleReason = url.isEmpty() ? IdleReason::NoMedia : IdleReason::MediaSet;
    m_positionBase = 0;
    updateState();
    if (m_autoStart && !url.isEmpty())
        play();
}

QString StreamPlayer::url() const
{
    return m_url;
}

void StreamPlayer::prepare()
{
    if (!m_engine->isRunning() && ensureEngine())
        m_idleEngine.start();
}

bool StreamPlayer::ensureEngine()
{
    if (m_engine->isRunning())
        return true;
    if (!m_engine->start())
        return false;
    m_engine->send(volumeCommand(m_volume));
    m_sentName.clear();
    sendName();
    return true;
}

void StreamPlayer::play()
{
    if (m_url.isEmpty() || (m_wantPlay && m_activity != Activity::Idle))
        return;
    m_wantPlay = true;
    m_backoff.reset();
    m_positionBase = 0;
    open();
}

void StreamPlayer::stop()
{
    halt();
    m_idleReason = m_url.isEmpty() ? IdleReason::NoMedia : IdleReason::UserStopped;
    m_positionBase = 0;
    updateState();
}

void StreamPlayer::close()
{
    halt();
    m_url.clear();
    m_idleReason = IdleReason::UserStopped;
    m_positionBase = 0;
    updateState();
}

// Ends whatever is going on, the engine with it, without deciding the state
// that follows. An engine started on a hint, with nothing asked of it yet,
// stays for the play that may follow.
void StreamPlayer::halt()
{
    if (m_wantPlay || m_activity != Activity::Idle) {
        m_engine->end();
        m_idleEngine.stop();
    }
    m_wantPlay = false;
    m_retryTimer.stop();
    m_deadline.stop();
    runHealthy(false);
    m_stall.stop();
    stopClock();
    ++m_streamId;
    m_attempt.clear();
    m_address.clear();
    m_activity = Activity::Idle;
    m_refilling = false;
    m_announcedTitle.clear();
}

void StreamPlayer::open()
{
    m_activity = Activity::Opening;
    m_refilling = false;
    m_announcedTitle.clear();
    m_stationTitle.clear();
    m_idleEngine.stop();
    m_attempt.begin(m_url);
    openNext();
}

// Opens the next address of the attempt, or ends the attempt.
void StreamPlayer::openNext()
{
    if (!ensureEngine()) {
        // Without its engine the program plays nothing, now or later.
        streamGone(Outcome::Unplayable);
        return;
    }
    const std::optional<QString> address = m_attempt.next();
    if (!address) {
        streamGone(m_attempt.unplayable() ? Outcome::Unplayable : Outcome::Unreachable, m_attempt.laterMs());
        updateState();
        return;
    }
    m_address = *address;
    m_mediaTitle = streamName(m_address);
    CommandLine line;
    line.command = engineprotocol::Command::Open;
    line.id = ++m_streamId;
    line.text = m_address.toStdString();
    m_engine->send(line);
    qCDebug(lumoMedia) << "open" << m_streamId << m_address;
    m_deadline.start();
    updateState();
}

void StreamPlayer::engineEvent(const EventLine &event)
{
    qCDebug(lumoMedia) << "engine:" << event.id << int(event.event) << event.value << "(stream" << m_streamId << ")";
    if (event.id != m_streamId || m_activity == Activity::Idle || m_activity == Activity::Retrying)
        return; // of a stream before this one, or before a stop
    switch (event.event) {
    case Event::Opened:
        if (m_activity == Activity::Opening) {
            m_activity = Activity::Loaded;
            // This address is the channel's stream now: should it drop, the
            // channel's address is opened again, not a playlist's next entry.
            m_attempt.clear();
            announceTitle();
        }
        break;
    case Event::Playing:
        if (m_activity == Activity::Loaded || m_activity == Activity::Running) {
            if (m_activity == Activity::Loaded) {
                m_healthyLeftMs = HealthyMs; // a new connection
                m_playedMs = -1;
            }
            m_activity = Activity::Running;
            m_refilling = false;
            m_deadline.stop();
            runHealthy(true);
            m_stall.start();
            if (!m_clock.isValid())
                m_clock.start();
        }
        break;
    case Event::Buffering:
        if (m_activity == Activity::Running) {
            if (!m_refilling)
                m_deadline.start(); // the refill has as long as an opening
            m_refilling = true;
            m_percent = std::clamp(int(event.value), 0, 100);
            runHealthy(false);
            m_stall.stop();
            stopClock();
        }
        break;
    case Event::Position:
        // Sound moves: the output takes it.
        if (m_activity == Activity::Running && !m_refilling && event.value > m_playedMs) {
            m_playedMs = event.value;
            m_stall.start();
        }
        return;
    case Event::Volume:
        if (event.value != m_volume) {
            m_volume = int(event.value);
            emit VolumeChange(m_volume);
        }
        return;
    case Event::Title:
        // The bytes come as the station sent them: UTF-8 or GBK.
        m_stationTitle = cleanStreamText(decodeStreamText(QByteArray::fromStdString(event.bytes)));
        announceTitle();
        break;
    case Event::Playlist:
        if (m_activity == Activity::Opening) {
            m_deadline.stop();
            m_attempt.named(ReadPlaylist(QByteArray::fromStdString(event.bytes), m_address));
            openNext();
            return;
        }
        break;
    case Event::Ended:
        ended(event);
        return;
    case Event::Ready:
        break;
    }
    updateState();
}

// The time a connection plays counts towards its being healthy; the time
// it waits for its buffer does not.
void StreamPlayer::runHealthy(bool playing)
{
    if (playing) {
        if (m_healthyLeftMs > 0 && !m_healthy.isActive())
            m_healthy.start(m_healthyLeftMs);
    } else if (m_healthy.isActive()) {
        m_healthyLeftMs = std::max(1, m_healthy.remainingTime());
        m_healthy.stop();
    }
}

// Said to play, yet no sound has gone to the output for StallMs: the engine
// or the sound server is frozen. The engine goes (it may never answer
// again); the next attempt gets a fresh one.
void StreamPlayer::stalled()
{
    if (m_activity != Activity::Running || m_refilling)
        return;
    qCDebug(lumoMedia) << "no sound for" << StallMs << "ms: the engine is replaced";
    m_engine->abandon();
    ++m_streamId;
    streamGone(Outcome::Dropped);
    updateState();
}

void StreamPlayer::setStreamName(const QString &name)
{
    m_streamName = cleanStreamText(name);
    sendName();
}

// The sound server shows the channel and what plays on it.
void StreamPlayer::sendName()
{
    const QString title = (m_activity == Activity::Loaded || m_activity == Activity::Running) ? m_stationTitle : QString();
    const QString name = title.isEmpty() || m_streamName.isEmpty() ? (m_streamName.isEmpty() ? title : m_streamName)
                                                                   : m_streamName + QStringLiteral(" - ") + title;
    if (name.isEmpty() || name == m_sentName || !m_engine->isRunning())
        return;
    m_sentName = name;
    CommandLine line;
    line.command = engineprotocol::Command::Title;
    line.text = name.toStdString();
    m_engine->send(line);
}

// The engine says the stream is over.
void StreamPlayer::ended(const EventLine &event)
{
    m_deadline.stop();
    const End why = event.end;
    // No sound output would not get better by asking again, for this
    // address or any other.
    if (why == End::NoOutput) {
        streamGone(Outcome::Unplayable);
    } else if (m_activity == Activity::Opening) {
        // A server that is full or busy refused like any other; its "later"
        // holds back the next attempt.
        m_attempt.failed(why != End::Unplayable, laterMsOf(event));
        openNext();
        return;
    } else if (why == End::Unplayable) {
        streamGone(Outcome::Unplayable);
    } else {
        // The stream went away without being asked to. A live stream is
        // reached for again until the user stops: the station is restarting
        // or the network is down.
        streamGone(Outcome::Dropped);
    }
    updateState();
}

void StreamPlayer::deadlinePassed()
{
    if (m_activity == Activity::Idle || m_activity == Activity::Retrying)
        return;
    m_engine->send(stopCommand());
    ++m_streamId; // what the stopped stream still says counts for nothing
    if (m_activity == Activity::Opening) {
        m_attempt.failed(true);
        openNext();
        return;
    }
    streamGone(m_activity == Activity::Loaded ? Outcome::Unreachable : Outcome::Dropped);
    updateState();
}

// The engine's process ended unasked (it crashed, or could not start).
void StreamPlayer::engineLost()
{
    if (m_activity == Activity::Idle || m_activity == Activity::Retrying)
        return;
    ++m_streamId;
    streamGone(Outcome::Dropped);
    updateState();
}

// The name of what plays, as getItemInfo("Title") reads it, is told each
// time it changes while a stream is open.
void StreamPlayer::announceTitle()
{
    if (m_activity != Activity::Loaded && m_activity != Activity::Running)
        return;
    const QString title = m_stationTitle.isEmpty() ? m_mediaTitle : m_stationTitle;
    if (title == m_announcedTitle)
        return;
    m_announcedTitle = title;
    sendName();
    emit TitleChange(title);
}

void StreamPlayer::stopClock()
{
    if (m_clock.isValid()) {
        m_positionBase += m_clock.nsecsElapsed() / 1e9;
        m_clock.invalidate();
    }
}

void StreamPlayer::streamGone(Outcome outcome, int laterMs)
{
    m_deadline.stop();
    runHealthy(false);
    m_stall.stop();
    stopClock();
    m_activity = Activity::Idle;
    m_refilling = false;
    m_attempt.clear();
    m_address.clear();
    m_announcedTitle.clear();
    if (!m_wantPlay)
        return;
    switch (outcome) {
    case Outcome::Dropped:
    case Outcome::Unreachable:
        m_activity = Activity::Retrying;
        m_retryTimer.start(m_backoff.failed(laterMs));
        return;
    case Outcome::Unplayable:
        m_wantPlay = false;
        m_idleReason = IdleReason::OpenFailed;
        m_positionBase = 0;
        m_engine->end();
        ++m_streamId;
        // Listeners hear of the failure once the player is idle.
        updateState();
        emit PlaybackFailed();
        return;
    }
}

void StreamPlayer::updateState()
{
    const PlayState state = mapState(m_activity, m_idleReason, m_refilling);
    if (state == m_state)
        return;
    m_state = state;
    emit PlayStateChange(state);
}

double StreamPlayer::currentPosition() const
{
    return m_positionBase + (m_clock.isValid() ? m_clock.nsecsElapsed() / 1e9 : 0.0);
}

PlayState StreamPlayer::playState() const
{
    return m_state;
}

std::optional<QString> StreamPlayer::getItemInfo(const QString &name) const
{
    if (m_activity != Activity::Loaded && m_activity != Activity::Running)
        return std::nullopt;
    if (name.compare(QLatin1String("Title"), Qt::CaseInsensitive) != 0)
        return QString();
    // The station's title when it sent one, else the stream's own name.
    return m_stationTitle.isEmpty() ? m_mediaTitle : m_stationTitle;
}

int StreamPlayer::bufferingProgress() const
{
    if (m_activity == Activity::Running)
        return m_refilling ? m_percent : 100;
    return 0;
}
