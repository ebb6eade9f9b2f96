#include "platform/media/mpv/MpvPlayer.h"

#include "platform/media/StreamText.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>

Q_LOGGING_CATEGORY(lumoMpv, "lumo.mpv", QtWarningMsg)

namespace {

// Options set before the core starts. A radio player: sound only, nothing of
// mpv's own user interface, no program started for a server address.
const char *const kOptions[][2] = {
    {"config", "no"},
    {"terminal", "no"},
    {"load-scripts", "no"},
    {"load-stats-overlay", "no"},             // each built-in script is a thread
    {"load-osd-console", "no"},               // with a Lua interpreter of its own
    {"load-auto-profiles", "no"},
    {"osc", "no"},
    {"ytdl", "no"},                           // a hook would run a program per address
    {"input-default-bindings", "no"},
    {"input-vo-keyboard", "no"},
    {"vid", "no"},
    {"video", "no"},
    {"audio-display", "no"},
    {"force-window", "no"},
    {"idle", "yes"},
    {"keep-open", "no"},
    {"audio-client-name", "lumoplayer"},
    // The sound server asks for more audio each time its buffer runs low: a
    // quarter second between refills instead of mpv's 100 ms cuts the
    // player's wake-ups while playing by more than half. The volume is applied
    // before this buffer, so a turn of the knob is heard within that quarter
    // second; a longer buffer would make the knob feel slow.
    {"pulse-buffer", "250"},
    // Start fast: a station's burst on connect holds seconds of audio already.
    {"demuxer-lavf-analyzeduration", "0.1"},
    {"demuxer-lavf-probe-info", "nostreams"},
    // The burst starts anywhere in the stream: the MP3 decoder cannot decode
    // the first frame without the one before it and gives ~40 ms of exact
    // zeros, which would sit in front of the sound at every start. Leading
    // digital silence is dropped (below -100 dBFS: nothing a listener could
    // hear); once sound has come the filter passes everything on. One thread:
    // the filter graph would start a pool of idle ones, one per core.
    {"af", "lavfi=[silenceremove=start_periods=1:start_threshold=0.00001:detection=peak]:o=[threads=1]"},
    // A live stream: a few seconds arrive ahead, nothing is played twice.
    {"cache", "yes"},
    {"demuxer-max-bytes", "2MiB"},
    {"demuxer-max-back-bytes", "256KiB"}, // 0 would also drop the stream titles
    {"cache-pause-wait", "2"},
    {"network-timeout", "10"},
    // Short outages are bridged by the HTTP layer itself; longer ones end the
    // file and the player opens the stream again (see handleEndFile).
    {"stream-lavf-o", "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_delay_max=2"},
};

// Milliseconds to wait before each new attempt to reach a stream that dropped
// or could not be opened: soon at first (a station restarting), then ever
// less often, so that a dead address costs its station one request in 30 s.
constexpr int kRetryDelaysMs[] = {500, 1000, 2000, 4000, 8000, 16000, 30000};

// Our hook on every entry libmpv is about to open (see admitEntry).
constexpr quint64 kLoadHook = 1;

// A station on the air with nothing but digital silence would have all its
// sound dropped by the filter above and never start playing: past this long
// after the stream opened without sound, the filters are let go for it.
constexpr int kSilenceTrimLimitMs = 2000;

// The one place where the engine's condition becomes a state number.
PlayState mapState(MpvPlayer::Activity activity, MpvPlayer::IdleReason why, bool pausedForCache)
{
    using A = MpvPlayer::Activity;
    using R = MpvPlayer::IdleReason;
    switch (activity) {
    case A::Opening:
        return PlayState::Transitioning;
    case A::Loaded:
        return PlayState::Buffering;
    case A::Running:
        return pausedForCache ? PlayState::Buffering : PlayState::Playing;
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

QStringList optionsFromEnvironment()
{
    return qEnvironmentVariable("LUMO_MPV_OPTIONS").split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

} // namespace

MpvPlayer::MpvPlayer(const QStringList &extraOptions, QObject *parent)
    : MediaPlayer(parent)
{
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &MpvPlayer::retry);
    m_silenceTimer.setSingleShot(true);
    m_silenceTimer.setInterval(kSilenceTrimLimitMs);
    connect(&m_silenceTimer, &QTimer::timeout, this, &MpvPlayer::dropAudioFilters);

    // libmpv refuses to start under a locale whose decimal mark is not '.',
    // and QApplication has just set the user's locale (zh_CN.UTF-8 here).
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv) {
        qCWarning(lumoMpv) << "mpv_create failed";
        return;
    }
    for (const auto &option : kOptions)
        mpv_set_option_string(m_mpv, option[0], option[1]);
    applyOptions(optionsFromEnvironment() + extraOptions);
    if (mpv_initialize(m_mpv) < 0) {
        qCWarning(lumoMpv) << "mpv_initialize failed";
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    mpv_request_log_messages(m_mpv, "warn");
    // Every address libmpv opens passes admitEntry() first, those a playlist
    // names included: libmpv waits for the answer before it connects.
    mpv_hook_add(m_mpv, kLoadHook, "on_load", 0);
    if (char *filters = mpv_get_property_string(m_mpv, "af")) {
        m_audioFilters = QByteArray(filters);
        mpv_free(filters);
    }
    mpv_observe_property(m_mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
    // The position is asked for when it is shown; observing it would wake the
    // program for every decoded block.
    mpv_observe_property(m_mpv, 0, "metadata/by-key/icy-title", MPV_FORMAT_STRING);
    mpv_observe_property(m_mpv, 0, "media-title", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(m_mpv, [](void *self) {
        auto *player = static_cast<MpvPlayer *>(self);
        // One queued call at a time is enough: drain() reads every event.
        if (!player->m_drainQueued.exchange(true))
            QMetaObject::invokeMethod(player, "drain", Qt::QueuedConnection);
    }, this);
    setVolume(m_volume);
}

MpvPlayer::~MpvPlayer()
{
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
}

void MpvPlayer::applyOptions(const QStringList &options)
{
    for (const QString &option : options) {
        const qsizetype eq = option.indexOf(QLatin1Char('='));
        const QByteArray name = option.left(eq).trimmed().toUtf8();
        const QByteArray value = eq < 0 ? QByteArray("yes") : option.mid(eq + 1).toUtf8();
        if (mpv_set_option_string(m_mpv, name.constData(), value.constData()) < 0)
            qCWarning(lumoMpv) << "mpv option refused:" << option;
    }
}

void MpvPlayer::setAutoStart(bool on)
{
    m_autoStart = on;
}

void MpvPlayer::setVolume(int volume)
{
    // mpv's volume scale is cubic (50 is about -18 dB): an even step of the
    // knob sounds like an even step of loudness.
    m_volume = std::clamp(volume, 0, 100);
    if (m_mpv) {
        double value = m_volume;
        mpv_set_property(m_mpv, "volume", MPV_FORMAT_DOUBLE, &value);
    }
}

int MpvPlayer::volume() const
{
    return m_volume;
}

void MpvPlayer::setUrl(const QString &url)
{
    const bool busy = m_activity != Activity::Idle;
    if (url == m_url && !busy && m_idleReason != IdleReason::NoMedia && !m_autoStart)
        return; // the same stream, already set and not playing: nothing changes
    m_url = url;
    halt();
    m_idleReason = url.isEmpty() ? IdleReason::NoMedia : IdleReason::MediaSet;
    m_positionBase = 0;
    m_timePos = 0;
    updateState();
    if (m_autoStart && !url.isEmpty())
        play();
}

QString MpvPlayer::url() const
{
    return m_url;
}

void MpvPlayer::play()
{
    if (!m_mpv || m_url.isEmpty() || (m_wantPlay && m_activity != Activity::Idle))
        return;
    m_wantPlay = true;
    m_retryCount = 0;
    m_positionBase = 0;
    m_timePos = 0;
    open();
}

void MpvPlayer::stop()
{
    halt();
    m_idleReason = m_url.isEmpty() ? IdleReason::NoMedia : IdleReason::UserStopped;
    m_positionBase = 0;
    m_timePos = 0;
    updateState();
}

void MpvPlayer::close()
{
    halt();
    m_url.clear();
    m_idleReason = IdleReason::UserStopped;
    m_positionBase = 0;
    m_timePos = 0;
    updateState();
}

void MpvPlayer::command(std::initializer_list<const char *> args)
{
    const char *cmd[8] = {};
    std::copy(args.begin(), args.end(), cmd);
    if (m_mpv)
        mpv_command(m_mpv, cmd);
}

// Ends whatever is going on without deciding the state that follows.
void MpvPlayer::halt()
{
    m_wantPlay = false;
    m_retryTimer.stop();
    m_silenceTimer.stop();
    // Whatever libmpv has open -- the stream, a playlist being read, the
    // entry it names -- is closed, and the entries still to try go with it.
    command({"stop"});
    m_attempt.clear();
    m_entryId = -1;
    m_activity = Activity::Idle;
    m_pausedForCache = false;
    m_announcedTitle.clear();
}

void MpvPlayer::open()
{
    if (m_filtersDropped) {
        // The next stream may start with sound: the filters are back for it.
        if (mpv_set_property_string(m_mpv, "af", m_audioFilters.constData()) < 0)
            qCWarning(lumoMpv) << "mpv refused its own audio filters:" << m_audioFilters;
        m_filtersDropped = false;
    }
    m_activity = Activity::Opening;
    m_pausedForCache = false;
    m_announcedTitle.clear();
    m_entryId = -1;
    const QByteArray url = m_url.toUtf8();
    const char *cmd[] = {"loadfile", url.constData(), "replace", nullptr};
    mpv_node result;
    if (mpv_command_ret(m_mpv, cmd, &result) < 0) {
        streamGone(Outcome::Unreachable);
        updateState();
        return;
    }
    // The entry just made stands for the stream; events of the one it
    // replaced may still be on their way, and count for nothing.
    qint64 entry = -1;
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                entry = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    if (entry < 0) { // a libmpv that does not say: the entry just appended
        int64_t count = 0;
        mpv_get_property(m_mpv, "playlist-count", MPV_FORMAT_INT64, &count);
        const QByteArray idName = "playlist/" + QByteArray::number(std::max<int64_t>(count - 1, 0)) + "/id";
        mpv_get_property(m_mpv, idName.constData(), MPV_FORMAT_INT64, &entry);
    }
    m_attempt.begin(entry);
    updateState();
}

void MpvPlayer::dropAudioFilters()
{
    if (m_activity != Activity::Loaded || m_audioFilters.isEmpty() || m_filtersDropped)
        return;
    m_filtersDropped = true;
    mpv_set_property_string(m_mpv, "af", "");
}

void MpvPlayer::retry()
{
    if (m_wantPlay && m_activity == Activity::Retrying)
        open();
}

void MpvPlayer::drain()
{
    m_drainQueued = false;
    if (!m_mpv)
        return;
    while (true) {
        mpv_event *event = mpv_wait_event(m_mpv, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        switch (event->event_id) {
        case MPV_EVENT_START_FILE:
            m_loadingEntry = static_cast<mpv_event_start_file *>(event->data)->playlist_entry_id;
            m_entryId = m_attempt.owns(m_loadingEntry) ? m_loadingEntry : -1;
            break;
        case MPV_EVENT_HOOK:
            admitEntry(static_cast<mpv_event_hook *>(event->data)->id);
            break;
        case MPV_EVENT_FILE_LOADED:
            if (m_activity == Activity::Opening && m_entryId >= 0) {
                m_activity = Activity::Loaded;
                int seekable = 0;
                mpv_get_property(m_mpv, "seekable", MPV_FORMAT_FLAG, &seekable);
                m_live = !seekable;
                m_silenceTimer.start();
                // This entry is the channel's stream now. Should it drop, the
                // channel's address is opened again, not a playlist's next entry.
                m_attempt.keepOnly(m_entryId);
                command({"playlist-clear"});
            }
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (m_entryId >= 0 && (m_activity == Activity::Loaded || m_activity == Activity::Running)) {
                // With no sound output libmpv still reports the restart, with
                // nothing to play it to; the entry's end follows.
                char *output = mpv_get_property_string(m_mpv, "current-ao");
                if (!output)
                    break;
                mpv_free(output);
                m_activity = Activity::Running;
                m_retryCount = 0;
                m_silenceTimer.stop();
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto *end = static_cast<mpv_event_end_file *>(event->data);
            if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
                m_attempt.redirected(end->playlist_entry_id, end->playlist_insert_id,
                                     end->playlist_insert_num_entries);
                if (m_activity == Activity::Opening && m_attempt.isEmpty())
                    streamGone(Outcome::Unreachable); // a playlist that names nothing
            } else {
                handleEndFile(end->playlist_entry_id, end->reason, end->error);
            }
            break;
        }
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto *property = static_cast<mpv_event_property *>(event->data);
            const QByteArray name(property->name);
            const bool text = property->format == MPV_FORMAT_STRING;
            if (name == "paused-for-cache") {
                m_pausedForCache = property->format == MPV_FORMAT_FLAG && *static_cast<int *>(property->data);
            } else if (name == "media-title") {
                m_mediaTitle = text ? decodeStreamText(*static_cast<char **>(property->data)) : QString();
                announceTitle();
            } else if (name == "metadata/by-key/icy-title") {
                // The bytes come as the station sent them: UTF-8 or GBK.
                m_stationTitle = text ? decodeStreamText(*static_cast<char **>(property->data)) : QString();
                announceTitle();
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto *message = static_cast<mpv_event_log_message *>(event->data);
            qCDebug(lumoMpv) << message->prefix << QByteArray(message->text).trimmed();
            break;
        }
        default:
            break;
        }
        updateState();
    }
}

// libmpv is about to open the entry it started last. Only entries of the
// attempt under way are opened, each address once, as far as the bounds allow;
// libmpv waits until it is told to go on.
void MpvPlayer::admitEntry(quint64 hook)
{
    char *address = mpv_get_property_string(m_mpv, "stream-open-filename");
    const StreamAttempt::Verdict verdict = m_attempt.admit(m_loadingEntry, address ? QByteArray(address) : QByteArray());
    mpv_free(address);
    switch (verdict) {
    case StreamAttempt::Verdict::Open:
        break;
    case StreamAttempt::Verdict::GiveUp:
        // Nothing more of this attempt is opened: the entries left go, and
        // this one ends like a skipped one.
        command({"playlist-clear"});
        m_attempt.keepOnly(m_loadingEntry);
        [[fallthrough]];
    case StreamAttempt::Verdict::Skip:
        // libmpv goes on with the next entry, or stops when none is left.
        command({"playlist-remove", "current"});
        break;
    }
    mpv_hook_continue(m_mpv, hook);
}

// An entry that is not a playlist has ended, or never opened.
void MpvPlayer::handleEndFile(qint64 entry, int reason, int error)
{
    if (!m_attempt.owns(entry) || m_activity == Activity::Idle || m_activity == Activity::Retrying)
        return; // not ours, or from before a stop
    const bool hopeless = reason == MPV_END_FILE_REASON_ERROR && error == MPV_ERROR_AO_INIT_FAILED;
    if (m_activity == Activity::Opening) {
        m_attempt.failed(entry, reason == MPV_END_FILE_REASON_ERROR ? error : 0);
        if (hopeless)
            streamGone(Outcome::Unplayable); // no other entry would find a sound output either
        else if (m_attempt.isEmpty())
            streamGone(m_attempt.unplayable() ? Outcome::Unplayable : Outcome::Unreachable);
        return; // else libmpv opens the next entry the playlists named
    }
    // The stream went away without being asked to. A live stream is reached
    // for again until the user stops: the station is restarting or the
    // network is down. No sound output, or nothing in the stream to play,
    // would not get better by asking again.
    if (hopeless || (reason == MPV_END_FILE_REASON_ERROR
                     && (error == MPV_ERROR_NOTHING_TO_PLAY || error == MPV_ERROR_UNSUPPORTED)))
        streamGone(Outcome::Unplayable);
    else if (reason == MPV_END_FILE_REASON_EOF && !m_live)
        streamGone(Outcome::Finished);
    else
        streamGone(Outcome::Dropped);
}

// The name of what plays, as getItemInfo("Title") reads it, is told each
// time it changes while our stream is open.
void MpvPlayer::announceTitle()
{
    if (m_entryId < 0)
        return;
    const QString title = m_stationTitle.isEmpty() ? m_mediaTitle : m_stationTitle;
    if (title == m_announcedTitle)
        return;
    m_announcedTitle = title;
    emit TitleChange(title);
}

void MpvPlayer::streamGone(Outcome outcome)
{
    m_silenceTimer.stop();
    m_activity = Activity::Idle;
    m_pausedForCache = false;
    m_entryId = -1;
    m_attempt.clear();
    m_announcedTitle.clear();
    m_positionBase += m_timePos;
    m_timePos = 0;
    if (!m_wantPlay)
        return;
    switch (outcome) {
    case Outcome::Dropped:
    case Outcome::Unreachable:
        m_activity = Activity::Retrying;
        m_retryTimer.start(retryDelayMs(m_retryCount++));
        return;
    case Outcome::Finished:
        m_wantPlay = false;
        m_idleReason = IdleReason::Ended;
        m_positionBase = 0;
        return;
    case Outcome::Unplayable:
        m_wantPlay = false;
        m_idleReason = IdleReason::OpenFailed;
        m_positionBase = 0;
        command({"stop"}); // a playlist's other entries are not tried
        // Listeners hear of the failure once the player is idle.
        updateState();
        emit PlaybackFailed();
        return;
    }
}

int MpvPlayer::retryDelayMs(int failures)
{
    return kRetryDelaysMs[std::clamp<int>(failures, 0, std::size(kRetryDelaysMs) - 1)];
}

void MpvPlayer::updateState()
{
    const PlayState state = mapState(m_activity, m_idleReason, m_pausedForCache);
    if (state == m_state)
        return;
    m_state = state;
    emit PlayStateChange(state);
}

double MpvPlayer::currentPosition() const
{
    if (m_mpv && (m_activity == Activity::Loaded || m_activity == Activity::Running)) {
        double position = 0;
        if (mpv_get_property(m_mpv, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0)
            m_timePos = std::max(0.0, position);
    }
    return m_positionBase + m_timePos;
}

PlayState MpvPlayer::playState() const
{
    return m_state;
}

std::optional<QString> MpvPlayer::getItemInfo(const QString &name) const
{
    if (!m_mpv || m_activity == Activity::Idle || m_activity == Activity::Opening
        || m_activity == Activity::Retrying)
        return std::nullopt;
    if (name.compare(QLatin1String("Title"), Qt::CaseInsensitive) != 0)
        return QString();
    // The station's title when it sent one, else mpv's name for the media.
    return m_stationTitle.isEmpty() ? m_mediaTitle : m_stationTitle;
}

int MpvPlayer::bufferingProgress() const
{
    if (!m_mpv)
        return 0;
    int64_t percent = 0;
    if (mpv_get_property(m_mpv, "cache-buffering-state", MPV_FORMAT_INT64, &percent) < 0)
        return m_activity == Activity::Running ? 100 : 0;
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}
