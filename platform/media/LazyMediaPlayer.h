#pragma once
// The media player the program holds from start to exit. It spends most of
// its life idle in the tray, so it keeps what it is told (auto-start, volume,
// address) and loads the real player -- the libmpv plugin, and libmpv's many
// libraries with it -- only on the first play(), or, on a sign that a play
// request is coming (prepare()), on a thread of its own beforehand.
#include "platform/media/MediaPlayer.h"

#include <QStringList>

class QThread;

class LazyMediaPlayer final : public MediaPlayer {
    Q_OBJECT
public:
    // extraOptions are handed to the engine when it is made (tests).
    explicit LazyMediaPlayer(const QStringList &extraOptions = {}, QObject *parent = nullptr);
    ~LazyMediaPlayer() override;

    // Where the plugin is; by default <program folder>/plugins/liblumo_mpvplugin.so.
    void setPluginPath(const QString &path) { m_pluginPath = path; }
    QString pluginPath() const { return m_pluginPath; }
    bool isLoaded() const { return m_inner != nullptr; }
    QString errorString() const { return m_error; } // why loading failed

    void setAutoStart(bool on) override;
    void setVolume(int volume) override;
    int volume() const override;
    void setUrl(const QString &url) override;
    QString url() const override;
    void play() override;
    void stop() override;
    double currentPosition() const override;
    PlayState playState() const override;
    std::optional<QString> getItemInfo(const QString &name) const override;
    int bufferingProgress() const override;
    void close() override;
    // Loads the plugin and libmpv's libraries on a worker thread (the window
    // keeps answering) and makes the engine when they are in: a play request
    // then starts at once. Idle memory stays as it was until the first hint.
    void prepare() override;
    bool isPreparing() const { return m_preloader != nullptr; }

signals:
    void prepared(); // the engine exists (or could not be made) after prepare()

private slots:
    // The plugin holds its own copy of MediaPlayer's meta-object, so the
    // real player's signal is connected by name, not by member pointer.
    void forwardState(PlayState state);

private:
    bool load();
    void setState(PlayState state);

    QStringList m_extraOptions;
    QString m_pluginPath;
    QString m_error;
    MediaPlayer *m_inner = nullptr; // made by the plugin, owned by this object
    QThread *m_preloader = nullptr; // loads the plugin's libraries after prepare()
    bool m_loadFailed = false;

    // Kept until the real player exists.
    bool m_autoStart = true;
    int m_volume = 100;
    QString m_url;
    PlayState m_state = PlayState::Undefined;
};
