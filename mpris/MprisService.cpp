#include "mpris/MprisService.h"

#include "platform/media/MediaPlayer.h"
#include "mpris/MprisAdaptors.h"
#include "mpris/MprisLogic.h"
#include "playback/PlaybackController.h"
#include "playback/VolumeKnob.h"
#include "playback/fmenu.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTimer>

const char *const MprisBusName = "org.mpris.MediaPlayer2.lumoplayer";
const char *const MprisObjectPath = "/org/mpris/MediaPlayer2";

namespace {
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
}

MprisService::MprisService(MprisParts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    new MprisRootAdaptor(*this, this);
    new MprisPlayerAdaptor(*this, this);
    connect(&m_parts.player, &MediaPlayer::PlayStateChange, this, &MprisService::report);
    connect(&m_parts.player, &MediaPlayer::TitleChange, this, &MprisService::report);
    connect(&m_parts.volume, &VolumeKnob::VolumeChanged, this, &MprisService::report);
    connect(&m_parts.playback, &PlaybackController::RequestChange, this, &MprisService::report);
}

MprisService::~MprisService()
{
    if (m_bus) {
        m_bus->unregisterObject(QString::fromLatin1(MprisObjectPath));
        m_bus->unregisterService(QString::fromLatin1(MprisBusName));
    }
}

bool MprisService::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(QString::fromLatin1(MprisObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    if (!bus.registerService(QString::fromLatin1(MprisBusName))) {
        bus.unregisterObject(QString::fromLatin1(MprisObjectPath));
        return false;
    }
    m_bus = bus;
    m_lastStatus = playbackStatus();
    m_lastMetadata = metadata();
    m_lastVolume = volume();
    return true;
}

void MprisService::Raise()
{
    m_parts.window.showMainWindow();
}

void MprisService::Quit()
{
    // After the reply has gone out.
    QTimer::singleShot(0, this, [this] { m_parts.window.exitProgram(); });
}

void MprisService::Play()
{
    m_parts.playback.play();
}

void MprisService::Stop()
{
    m_parts.playback.stop();
}

void MprisService::PlayPause()
{
    m_parts.playback.toggle();
}

void MprisService::setVolume(double level)
{
    // Clamped before anything is worked out from it: a huge or infinite
    // value is the loudest, not an overflow into silence.
    if (const auto knob = VolumeLevelFor(level))
        m_parts.volume.setLevel(*knob);
}

QString MprisService::playbackStatus() const
{
    return PlaybackStatusFor(m_parts.player.playState(), m_parts.playback.nplay);
}

QVariantMap MprisService::metadata() const
{
    std::optional<QString> title;
    if (m_parts.player.playState() == PlayState::Playing)
        title = m_parts.player.getItemInfo(QStringLiteral("Title"));
    return MetadataFor(m_parts.state, title);
}

double MprisService::volume() const
{
    return m_parts.player.volume() / 100.0;
}

qlonglong MprisService::position() const
{
    const double seconds = m_parts.player.currentPosition();
    return seconds > 0 ? qlonglong(seconds * 1e6) : 0;
}

void MprisService::report()
{
    if (!m_bus)
        return;
    QVariantMap changed;
    if (const QString status = playbackStatus(); status != m_lastStatus) {
        m_lastStatus = status;
        changed.insert(QStringLiteral("PlaybackStatus"), status);
    }
    if (const QVariantMap now = metadata(); now != m_lastMetadata) {
        m_lastMetadata = now;
        changed.insert(QStringLiteral("Metadata"), now);
    }
    if (const double level = volume(); level != m_lastVolume) {
        m_lastVolume = level;
        changed.insert(QStringLiteral("Volume"), level);
    }
    if (changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(MprisObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << changed << QStringList();
    m_bus->send(signal);
}

bool RaiseRunningPlayer(int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(MprisBusName),
                                                       QString::fromLatin1(MprisObjectPath),
                                                       QStringLiteral("org.mpris.MediaPlayer2"),
                                                       QStringLiteral("Raise"));
    return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}
