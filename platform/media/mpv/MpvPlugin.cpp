// The player plugin: the libmpv player behind MediaPlayerFactory, so the
// program pays for libmpv's libraries only once it plays.
#include "platform/media/MediaPlayerFactory.h"
#include "platform/media/mpv/MpvPlayer.h"

#include <QObject>

class MpvPlayerPlugin final : public QObject, public MediaPlayerFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MediaPlayerFactory_iid)
    Q_INTERFACES(MediaPlayerFactory)
public:
    MediaPlayer *createMediaPlayer(const QStringList &extraOptions, QObject *parent) override
    {
        return new MpvPlayer(extraOptions, parent);
    }
};

#include "MpvPlugin.moc"
