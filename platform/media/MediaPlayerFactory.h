#pragma once
// What the player plugin offers: a way to make the media player that lives in
// it. The program loads the plugin (and libmpv with it) only when it first
// plays; see LazyMediaPlayer.
#include "platform/media/MediaPlayer.h"

#include <QStringList>
#include <QtPlugin>

class MediaPlayerFactory {
public:
    virtual ~MediaPlayerFactory() = default;
    // A new player owned by parent. extraOptions go to the engine (tests).
    virtual MediaPlayer *createMediaPlayer(const QStringList &extraOptions, QObject *parent) = 0;
};

#define MediaPlayerFactory_iid "org.lumo.lumoplayer.MediaPlayerFactory/1.0"
Q_DECLARE_INTERFACE(MediaPlayerFactory, MediaPlayerFactory_iid)
