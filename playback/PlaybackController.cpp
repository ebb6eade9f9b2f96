#include "playback/PlaybackController.h"

#include <QEvent>
#include <QVariant>

#include <cmath>
#include <utility>

#include "platform/desktop/AppPaths.h"
#include "platform/desktop/Rounding.h"
#include "platform/download/ServerAddress.h"
#include "core/Station.h"

QString FormatElapsed(double seconds)
{
    // A stream that has not started (or a player that cannot tell) reads zero
    // rather than a garbled "-1:-5" or the result of rounding a NaN.
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    const long long n = RoundHalfEven(seconds);
    const long long m = n / 60;
    const long long s = n - 60 * m;
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

PlaybackController::PlaybackController(MediaPlayer &A1, SettingsSource &settings, PlaybackView &view,
                                       QObject *parent)
    : QObject(parent)
    , m_player(A1)
    , m_settings(settings)
    , m_view(view)
{
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    m_timer2.setInterval(100);
    m_timer4.setObjectName(QStringLiteral("Timer4"));
    m_timer4.setInterval(3500);
    m_timerbuff.setObjectName(QStringLiteral("Timerbuff"));
    m_timerbuff.setInterval(10);
    // Nothing runs until the player first reports Playing.
    connect(&m_timer2, &QTimer::timeout, this, &PlaybackController::Timer2_Timer);
    connect(&m_timer4, &QTimer::timeout, this, &PlaybackController::Timer4_Timer);
    connect(&m_timerbuff, &QTimer::timeout, this, &PlaybackController::Timerbuff_Timer);
    connect(&m_player, &MediaPlayer::PlayStateChange, this, &PlaybackController::A1_PlayStateChange);
    connect(&m_player, &MediaPlayer::PlaybackFailed, this, &PlaybackController::A1_PlaybackFailed);
    connect(&m_player, &MediaPlayer::TitleChange, this, &PlaybackController::A1_TitleChange);
}

// Enabling a timer that already runs leaves its phase alone. The displays'
// own timers wait for the window while it is hidden.
void PlaybackController::enable(QTimer &timer)
{
    const bool display = &timer == &m_timer2 || &timer == &m_timerbuff;
    if (&timer == &m_timer2)
        m_timer2Enabled = true;
    if (&timer == &m_timerbuff)
        m_timerbuffEnabled = true;
    if ((m_displayShown || !display) && !timer.isActive())
        timer.start();
}

void PlaybackController::setDisplayShown(bool shown)
{
    if (shown == m_displayShown)
        return;
    m_displayShown = shown;
    if (!shown) {
        m_timer2.stop();
        m_timerbuff.stop();
        return;
    }
    if (m_timer2Enabled) {
        Timer2_Timer();
        m_timer2.start();
    }
    if (m_timerbuffEnabled) {
        Timerbuff_Timer();
        m_timerbuff.start();
    }
}

void PlaybackController::followDisplay(QObject *window)
{
    window->installEventFilter(this);
    setDisplayShown(window->property("visible").toBool());
}

bool PlaybackController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        setDisplayShown(true);
    else if (event->type() == QEvent::Hide)
        setDisplayShown(false);
    return QObject::eventFilter(watched, event);
}

void PlaybackController::play()
{
    // nplay records the user's request, not the player's state: after the
    // stream ends by itself a play request still waits for a stop request.
    if (nplay != 0)
        return;
    setRequest(1);
    m_cannotPlay = false;
    m_view.setPlayMark(true);
    m_view.setStopMark(false);
    // One wait at a time: a play, stop, play while the settings are being
    // fetched is one stream started when they are in.
    if (m_waiting)
        return;
    m_waiting = true;
    m_settings.retryIfFailed([this] { startStream(); });
}

void PlaybackController::startStream()
{
    m_waiting = false;
    if (m_shutDown)
        return;
    // A channel chosen meanwhile is the current one now, with the address
    // the settings just brought (a load makes the net radio current).
    if (m_chosen)
        makeCurrent(*std::exchange(m_chosen, std::nullopt));
    // Stopped while it waited: no stream at all.
    if (nplay != 1)
        return;
    give(m_current, m_currentStreamUrl);
}

void PlaybackController::give(Channel channel, const QString &address)
{
    m_requested = channel;
    m_title.reset();
    // The address came from the server: anything but a network stream is no stream.
    const QString stream = ServerAddress(address, ServerAddressUse::Stream);
    m_streamGiven = !stream.isEmpty();
    // The desktop's mixer names the stream after its channel.
    m_player.setStreamName(channel == Channel::Fm ? QStringLiteral("调频广播") : QStringLiteral("网络电台"));
    m_player.setUrl(stream);
    m_player.play();
    // With no address (the station's server away, no copy of its settings)
    // the player has nothing to report: the request waits for a settings
    // load that brings one, and says so in the words of a wait between
    // attempts rather than leaving 无连接 under a lit play mark.
    m_waitsForAddress = !m_streamGiven;
    if (m_waitsForAddress)
        m_view.setLabel6(QStringLiteral("等待"));
    emit StreamGiven(channel);
}

const QString &PlaybackController::addressOf(Channel channel) const
{
    const StationSettings &station = m_settings.Station();
    return channel == Channel::Fm ? station.FmStreamUrl : station.NetStreamUrl;
}

void PlaybackController::makeCurrent(Channel channel)
{
    m_current = channel;
    m_currentStreamUrl = addressOf(channel);
}

void PlaybackController::stop()
{
    if (nplay != 1)
        return;
    m_view.setStopMark(true);
    m_view.setPlayMark(false);
    setRequest(0);
    m_player.stop();
    // A player that was given no address reports no stop either.
    if (std::exchange(m_waitsForAddress, false))
        m_view.setLabel6(QStringLiteral("停止"));
}

void PlaybackController::toggle()
{
    if (nplay == 0)
        play();
    else
        stop();
}

void PlaybackController::chooseChannel(Channel channel)
{
    if (channel == Channel::Fm)
        m_view.setChannelLook(ResFile(QStringLiteral("tpgb1.jpg")), ResFile(QStringLiteral("tpgb2.jpg")),
                              QStringLiteral("当前频道:调频广播"));
    else
        m_view.setChannelLook(ResFile(QStringLiteral("wldt1.jpg")), ResFile(QStringLiteral("wldt2.jpg")),
                              QStringLiteral("当前频道:网络电台"));
    // Stop first (nothing when nothing was requested), so that the chosen
    // channel always ends up playing, even when it was already current.
    stop();
    m_chosen = channel;
    play();
}

void PlaybackController::shutdown()
{
    m_shutDown = true;
}

void PlaybackController::settingsLoaded()
{
    // Only a request that is not waiting already, and only when the player
    // was given no stream: a stream that plays is not touched by a load. The
    // request plays the channel it asked for; what the load made current is
    // for the next one.
    if (nplay == 1 && !m_waiting && !m_streamGiven && !m_shutDown)
        give(m_requested, addressOf(m_requested));
}

void PlaybackController::img_play_MouseDown(int, int, float, float)
{
    play();
}

void PlaybackController::img_stop_MouseDown(int, int, float, float)
{
    stop();
}

void PlaybackController::setRequest(qint16 value)
{
    if (nplay == value)
        return;
    nplay = value;
    emit RequestChange(value);
}

void PlaybackController::A1_PlaybackFailed()
{
    // The stream cannot be played here at all (no sound device, nothing to
    // hear in it): asking again would not help, so the request is over and
    // the next play tries afresh.
    m_cannotPlay = true;
    m_view.setLabel6(QStringLiteral("无法播放"));
    m_view.setPlayMark(false);
    m_view.setStopMark(false);
    setRequest(0);
}

void PlaybackController::A1_PlayStateChange(PlayState newState)
{
    m_playing = newState == PlayState::Playing;
    switch (newState) {
    case PlayState::Playing:
        enable(m_timer4);
        m_view.setLabel6(QStringLiteral("正在播放"));
        enable(m_timer2);
        // Without a name for this stream yet, MediaTitle keeps what it had.
        if (m_title)
            m_mediaTitle = QStringLiteral("标题：") + *m_title;
        m_view.setLabel5(m_mediaTitle);
        break;
    case PlayState::Transitioning:
        m_view.setLabel6(QStringLiteral("正在连接"));
        break;
    case PlayState::Ready:
        // Ready after a stream that cannot be played says so.
        m_view.setLabel6(m_cannotPlay ? QStringLiteral("无法播放") : QStringLiteral("准备就绪"));
        break;
    case PlayState::Stopped:
        m_view.setLabel6(QStringLiteral("停止"));
        break;
    case PlayState::Paused:
        m_view.setLabel6(QStringLiteral("暂停"));
        break;
    case PlayState::Waiting:
        m_view.setLabel6(QStringLiteral("等待"));
        break;
    case PlayState::Buffering:
        m_view.setLabel6(QStringLiteral("缓冲"));
        break;
    default:
        break; // a number outside the table leaves the status line as it was
    }
    if (newState == PlayState::Buffering) {
        enable(m_timerbuff);
    } else {
        m_timerbuffEnabled = false;
        m_timerbuff.stop();
    }
}

void PlaybackController::A1_TitleChange(const QString &title)
{
    // A live station names what plays a second or two after the sound
    // starts, and again with each new piece: the information line shows the
    // new name as it would at the start of playing.
    m_title = title;
    if (m_playing) {
        m_mediaTitle = QStringLiteral("标题：") + title;
        m_view.setLabel5(m_mediaTitle);
    }
}

void PlaybackController::Timer2_Timer()
{
    m_view.setLabel8(FormatElapsed(m_player.currentPosition()));
}

void PlaybackController::Timerbuff_Timer()
{
    m_view.setLabel6(QStringLiteral("缓冲") + QString::number(m_player.bufferingProgress()) + QLatin1Char('%'));
}

void PlaybackController::Timer4_Timer()
{
    m_view.setLabel5(QString::fromLatin1(StationSiteAddress).toUpper());
}
