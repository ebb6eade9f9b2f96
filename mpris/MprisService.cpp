#include "mpris/MprisService.h"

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
const QString RootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString PlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// The title names what is heard: only while it plays.
QVariantMap MetadataOf(const NowPlaying &now)
{
    return MetadataFor(now.channel, now.playing ? now.title : std::nullopt);
}

// The requests without arguments, by interface and member: what a signal of
// that name asks for.
struct SignalledRequest {
    const QString &interface;
    const char *member;
    void (MprisService::*request)();
};
const SignalledRequest SignalledRequests[] = {
    {RootInterface, "Raise", &MprisService::Raise},       {RootInterface, "Quit", &MprisService::Quit},
    {PlayerInterface, "Play", &MprisService::Play},       {PlayerInterface, "Pause", &MprisService::Stop},
    {PlayerInterface, "PlayPause", &MprisService::PlayPause}, {PlayerInterface, "Stop", &MprisService::Stop},
    {PlayerInterface, "Next", &MprisService::Next},       {PlayerInterface, "Previous", &MprisService::Previous},
};
} // namespace

MprisService::MprisService(MprisParts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    new MprisRootAdaptor(*this, this);
    new MprisPlayerAdaptor(*this, this);
    new MprisPropertiesAdaptor(*this, this);
    connect(&m_parts.volume, &VolumeKnob::VolumeChanged, this, &MprisService::volumeChanged);
    connect(&m_parts.playback, &PlaybackController::RequestChange, this, &MprisService::requestChanged);
    connect(&m_parts.playback, &PlaybackController::NowPlayingChanged, this, &MprisService::nowPlayingChanged);
}

MprisService::~MprisService()
{
    // Set only once both the object and the name are registered, so a failed registerOn leaves
    // nothing to undo here.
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
    // One match per member, not the whole interface: other players
    // broadcast the Player interface's Seeked, which is none of ours.
    for (const SignalledRequest &signalled : SignalledRequests)
        bus.connect(QString(), QString::fromLatin1(MprisObjectPath), signalled.interface,
                    QLatin1String(signalled.member), this, SLOT(takeSignalledRequest(QDBusMessage)));
    m_bus = bus;
    m_reported = {{QStringLiteral("PlaybackStatus"), playbackStatus()},
                  {QStringLiteral("Metadata"), metadata()},
                  {QStringLiteral("Volume"), volume()}};
    return true;
}

void MprisService::Raise()
{
    m_parts.window.showMainWindow();
}

// The timer is tied to this object, so the exit is dropped if the service is destroyed before the
// event loop runs again.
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
    // The status is reported the moment the request changes, so this is what
    // the desktop shows: its play/pause key does what its mark says.
    if (playbackStatus() == QLatin1String("Playing"))
        Stop();
    else
        Play();
}

void MprisService::Next()
{
    m_parts.playback.chooseChannel(OtherChannel(m_parts.playback.Now().channel));
}

void MprisService::Previous()
{
    Next();
}

void MprisService::takeSignalledRequest(const QDBusMessage &message)
{
    if (!message.arguments().isEmpty())
        return; // none of these requests takes any
    for (const SignalledRequest &signalled : SignalledRequests) {
        if (message.interface() == signalled.interface && message.member() == QLatin1String(signalled.member)) {
            (this->*signalled.request)();
            return;
        }
    }
}

void MprisService::setVolume(double level)
{
    // Clamped before anything is worked out from it: a huge or infinite
    // value is the loudest, not an overflow into silence.
    if (const auto knob = VolumeLevelFor(level))
        m_parts.volume.setLevel(*knob);
}

void MprisService::refuse(const QDBusMessage &call, QDBusError::ErrorType error, const QString &text)
{
    // Without this mark Qt would also answer with the slot's return value.
    call.setDelayedReply(true); // the error is the reply
    if (m_bus)
        m_bus->send(call.createErrorReply(error, text));
}

QString MprisService::playbackStatus() const
{
    return PlaybackStatusFor(m_parts.playback.nplay);
}

QVariantMap MprisService::metadata() const
{
    return MetadataOf(m_parts.playback.Now());
}

double MprisService::volume() const
{
    return m_parts.volume.level();
}

qlonglong MprisService::position() const
{
    const double seconds = m_parts.playback.currentPosition();
    return seconds > 0 ? qlonglong(seconds * 1e6) : 0;
}

void MprisService::requestChanged(qint16 nplay)
{
    report(QStringLiteral("PlaybackStatus"), PlaybackStatusFor(nplay));
}

void MprisService::nowPlayingChanged(const NowPlaying &now)
{
    report(QStringLiteral("Metadata"), MetadataOf(now));
}

void MprisService::volumeChanged()
{
    // A level asked for reads back as asked; any other move (a drag, the
    // wheel, a key, the mixer) as the volume it gave.
    report(QStringLiteral("Volume"), volume());
}

void MprisService::report(const QString &property, const QVariant &value)
{
    // A repeated value stops here: after 0.55 has gone out for Volume, another 0.55 sends nothing.
    if (!m_bus || m_reported.value(property) == value)
        return;
    m_reported.insert(property, value);
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(MprisObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << PlayerInterface << QVariantMap{{property, value}} << QStringList();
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
    // Blocks until the answer or the timeout. Raise returns no value, so an ordinary empty reply
    // is the sign that a player is running; an error, such as nobody owning the name, or a timeout
    // gives false.
    return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}
