#pragma once
// The player on the session bus as org.mpris.MediaPlayer2.lumoplayer, so the
// desktop's media keys and media controls reach it. A thin layer: play and
// stop are the playback controller's requests, the volume is the knob's,
// showing and ending the program are the main window's, and what is reported
// comes from MprisLogic, with the values the events carry: the controller's
// request and what it says plays now, the knob's volume. It keeps no copy of
// either: the controller and the knob own them. Every call answers at once: a play
// request that waits for the settings waits in the controller, not on the bus.
//
// The requests are also taken as signals addressed to the player: that is
// what `dbus-send` sends unless told --print-reply or --type=method_call, the
// way keybinding scripts use it, and those scripts expect the player to obey.
#include "core/PlayerState.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QVariantMap>

#include <optional>

class FmenuHost;
class PlaybackController;
class VolumeKnob;
struct NowPlaying;

// The bus name and object path the desktop looks for.
extern const char *const MprisBusName;
extern const char *const MprisObjectPath;

// What the service works with; all of it lives as long as the program.
struct MprisParts {
    PlaybackController &playback; // the requests, the user's last one, what plays, its position
    VolumeKnob &volume;
    FmenuHost &window;            // show the window, end the program
};

class MprisService : public QObject {
    Q_OBJECT
public:
    explicit MprisService(MprisParts parts, QObject *parent = nullptr);
    ~MprisService() override;

    // Puts the player on `bus`. False, quietly, when there is no bus or the
    // name is taken: the player then runs on without media controls.
    bool registerOn(QDBusConnection bus);

    // Requests, as the bus delivers them.
    void Raise();
    void Quit();
    void Play();
    void Stop();
    // By the status last reported: Playing means stop, anything else play.
    void PlayPause();
    // The station has two channels: the next and the previous are both the
    // other one, chosen as the channel menu chooses it (it then plays).
    void Next();
    void Previous();
    void setVolume(double level);

    // Answers a call of the bus with an error instead of its reply.
    void refuse(const QDBusMessage &call, QDBusError::ErrorType error, const QString &text);

    // What is reported.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    qlonglong position() const; // microseconds since the stream started

private slots:
    // A request that came as a signal (see above); its member names it.
    void takeSignalledRequest(const QDBusMessage &message);

private:
    void requestChanged(qint16 nplay);
    void nowPlayingChanged(const NowPlaying &now);
    void volumeChanged();
    // Signals the property when it differs from what was last reported.
    void report(const QString &property, const QVariant &value);

    MprisParts m_parts;
    std::optional<QDBusConnection> m_bus;
    // What the bus was last told.
    QVariantMap m_reported;
};

// A second copy's one call: asks the copy already running on the session bus
// to show its window. False when none answers within timeoutMs.
bool RaiseRunningPlayer(int timeoutMs = 3000);
