#include "platform/media/StreamPlayer.h"

#include "platform/media/EngineProcess.h"
#include "platform/media/PlaylistReader.h"
#include "platform/media/StreamText.h"

#include <QLoggingCategory>
#include <QUrl>

#include <algorithm>

Q_LOGGING_CATEGORY(lumoMedia, "lumo.media", QtWarningMsg)

namespace {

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

// The engine's word on a stream that is over: "unreachable 503 20" is its
// kind, the HTTP status the server answered with and the seconds of its
// Retry-After, the last two only when there were any.
struct EndNote {
    QByteArray kind;
    int status = 0;
    int retryAfterS = -1;
};

EndNote readEnd(const QByteArray &argument)
{
    const QList<QByteArray> words = argument.split(' ');
    EndNote note;
    note.kind = words.value(0);
    bool ok = false;
    if (const int status = words.value(1).toInt(&ok); ok && status > 0)
        note.status = status;
    if (const long long seconds = words.value(2).toLongLong(&ok); ok && seconds >= 0)
        note.retryAfterS = int(std::min<long long>(seconds, ReconnectBackoff::MaxLaterMs / 1000));
    return note;
}

// How long a refusing server asked to be left alone: only "busy" (503) and
// "too many requests" (429) say "later" with their Retry-After.
int laterMsOf(const EndNote &note)
{
    if ((note.status == 503 || note.status == 429) && note.retryAfterS >= 0)
        return note.retryAfterS * 1000;
    return 0;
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
    m_healthy.setInterval(HealthyMs);
    connect(&m_healthy, &QTimer::timeout, this, [this] { m_backoff.reset(); });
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
    m_engine->send("volume " + QByteArray::number(m_volume));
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
    m_engine->send("volume " + QByteArray::number(m_volume));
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
    m_healthy.stop();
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
    m_engine->send("open " + QByteArray::number(++m_streamId) + ' ' + m_address.toUtf8());
    qCDebug(lumoMedia) << "open" << m_streamId << m_address;
    m_deadline.start();
    updateState();
}

void StreamPlayer::engineEvent(quint64 id, const QByteArray &verb, const QByteArray &argument)
{
    qCDebug(lumoMedia) << "engine:" << id << verb << argument.left(80) << "(stream" << m_streamId << ")";
    if (id != m_streamId || m_activity == Activity::Idle || m_activity == Activity::Retrying)
        return; // of a stream before this one, or before a stop
    if (verb == "opened") {
        if (m_activity == Activity::Opening) {
            m_activity = Activity::Loaded;
            // This address is the channel's stream now: should it drop, the
            // channel's address is opened again, not a playlist's next entry.
            m_attempt.clear();
            announceTitle();
        }
    } else if (verb == "playing") {
        if (m_activity == Activity::Loaded || m_activity == Activity::Running) {
            if (m_activity == Activity::Loaded)
                m_healthy.start();
            m_activity = Activity::Running;
            m_refilling = false;
            m_deadline.stop();
            if (!m_clock.isValid())
                m_clock.start();
        }
    } else if (verb == "buffering") {
        if (m_activity == Activity::Running) {
            if (!m_refilling)
                m_deadline.start(); // the refill has as long as an opening
            m_refilling = true;
            m_percent = std::clamp(argument.toInt(), 0, 100);
            stopClock();
        }
    } else if (verb == "title") {
        // The bytes come as the station sent them: UTF-8 or GBK.
        m_stationTitle = decodeStreamText(QByteArray::fromBase64(argument));
        announceTitle();
    } else if (verb == "playlist") {
        if (m_activity == Activity::Opening) {
            m_deadline.stop();
            m_attempt.named(ReadPlaylist(QByteArray::fromBase64(argument), m_address));
            openNext();
            return;
        }
    } else if (verb == "ended") {
        ended(argument);
        return;
    }
    updateState();
}

// The engine says the stream is over.
void StreamPlayer::ended(const QByteArray &argument)
{
    m_deadline.stop();
    const EndNote note = readEnd(argument);
    const QByteArray &why = note.kind;
    // No sound output would not get better by asking again, for this
    // address or any other.
    if (why == "nooutput") {
        streamGone(Outcome::Unplayable);
    } else if (m_activity == Activity::Opening) {
        // A server that is full or busy refused like any other; its "later"
        // holds back the next attempt.
        m_attempt.failed(why != "unplayable", laterMsOf(note));
        openNext();
        return;
    } else if (why == "unplayable") {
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
    m_engine->send("stop");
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
    m_healthy.stop();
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
