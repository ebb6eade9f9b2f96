#pragma once
// A media player that reports whatever the test scripts. Used only for what the
// real player cannot be made to produce on demand: state numbers such as 8 or
// Paused, a stream that names nothing, a given buffering percentage.
#include "platform/media/MediaPlayer.h"

class ScriptedPlayer : public MediaPlayer {
public:
    PlayState state = PlayState::Undefined;
    std::optional<QString> title;
    double position = 0;
    int buffering = 0;
    int vol = 0;
    QString source;
    QStringList calls;   // "play", "stop", "url <address>"

    // Moves to a state and raises the event, as the real control does.
    void enter(PlayState newState)
    {
        state = newState;
        emit PlayStateChange(newState);
    }
    // The same by its number, any number a player might report.
    void enter(int number) { enter(static_cast<PlayState>(number)); }
    // The name of what plays changes, and the event says so.
    void name(const QString &newTitle)
    {
        title = newTitle;
        emit TitleChange(newTitle);
    }

    void setAutoStart(bool) override {}
    void setVolume(int volume) override { vol = volume; }
    int volume() const override { return vol; }
    void setUrl(const QString &url) override { source = url; calls << QStringLiteral("url ") + url; }
    QString url() const override { return source; }
    void play() override { calls << QStringLiteral("play"); }
    void stop() override { calls << QStringLiteral("stop"); }
    double currentPosition() const override { return position; }
    PlayState playState() const override { return state; }
    std::optional<QString> getItemInfo(const QString &name) const override
    {
        return name == QLatin1String("Title") ? title : std::nullopt;
    }
    int bufferingProgress() const override { return buffering; }
    void close() override {}
};
