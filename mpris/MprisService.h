#pragma once
// The player on the session bus as org.mpris.MediaPlayer2.lumoplayer, so the
// desktop's media keys and media controls reach it. A thin layer: every request
// goes through the same handlers as the tray menu (FmenuHost), the volume
// through the knob, and what is reported comes from MprisLogic.
#include "core/PlayerState.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

class FmenuHost;
class MediaPlayer;
class VolumeKnob;

// The bus name and object path the desktop looks for.
extern const char *const MprisBusName;
extern const char *const MprisObjectPath;

// What the service works with; all of it lives as long as the program.
struct MprisParts {
    FmenuHost &host;          // play and stop requests, show, exit
    const qint16 &nplay;      // the user's last request: 1 play, 0 stop
    MediaPlayer &player;
    VolumeKnob &knob;
    const PlayerState &state;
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
