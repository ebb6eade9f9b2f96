#pragma once
// The player on the session bus as org.mpris.MediaPlayer2.lumoplayer, so the
// desktop's media keys and media controls reach it. A thin layer: play and
// stop are the playback controller's requests, the volume is the knob's,
// showing and ending the program are the main window's, and what is reported
// comes from MprisLogic. Every call answers at once: a play request that
// waits for the settings waits in the controller, not on the bus.
#include "core/PlayerState.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <optional>

class FmenuHost;
class MediaPlayer;
class PlaybackController;
class VolumeKnob;

// The bus name and object path the desktop looks for.
extern const char *const MprisBusName;
extern const char *const MprisObjectPath;

// What the service works with; all of it lives as long as the program.
struct MprisParts {
    PlaybackController &playback; // the requests and the user's last one
    MediaPlayer &player;          // what is heard: state, title, position
    VolumeKnob &volume;
    const PlayerState &state;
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
    void PlayPause();
    void setVolume(double level);

    // What is reported.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    double volume() const;
    qlonglong position() const; // microseconds since the stream started

private:
    // Compares with what was last reported and signals the changes.
    void report();

    MprisParts m_parts;
    std::optional<QDBusConnection> m_bus;
    QString m_lastStatus;
    QVariantMap m_lastMetadata;
    double m_lastVolume = -1;
};

// A second copy's one call: asks the copy already running on the session bus
// to show its window. False when none answers within timeoutMs.
bool RaiseRunningPlayer(int timeoutMs = 3000);
