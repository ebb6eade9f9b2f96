#include "platform/media/LazyMediaPlayer.h"

#include "platform/media/MediaPlayerFactory.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QThread>
#include <QtGlobal>

#include <algorithm>

LazyMediaPlayer::LazyMediaPlayer(const QStringList &extraOptions, QObject *parent)
    : MediaPlayer(parent)
    , m_extraOptions(extraOptions)
    , m_pluginPath(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/liblumo_mpvplugin.so"))
{
}

LazyMediaPlayer::~LazyMediaPlayer()
{
    if (m_preloader) {
        m_preloader->wait();
        delete m_preloader;
    }
    // The plugin stays loaded: its code runs the player's destructor.
    delete m_inner;
}

bool LazyMediaPlayer::load()
{
    if (m_inner)
        return true;
    if (m_loadFailed)
        return false;
    QPluginLoader loader(m_pluginPath);
    auto *factory = qobject_cast<MediaPlayerFactory *>(loader.instance());
    if (!factory) {
        m_loadFailed = true;
        m_error = loader.errorString();
        qWarning("lumo: media player plugin not loaded: %s", qPrintable(m_error));
        return false;
    }
    MediaPlayer *inner = factory->createMediaPlayer(m_extraOptions, this);
    // Hand over what was set so far without letting the address start anything.
    inner->setAutoStart(false);
    inner->setVolume(m_volume);
    inner->setUrl(m_url);
    if (m_state == PlayState::Stopped)
        inner->stop(); // a stop before the engine existed: it reads Stopped too
    inner->setAutoStart(m_autoStart);
    connect(inner, SIGNAL(PlayStateChange(PlayState)), this, SLOT(forwardState(PlayState)));
    connect(inner, SIGNAL(TitleChange(QString)), this, SIGNAL(TitleChange(QString)));
    connect(inner, SIGNAL(PlaybackFailed()), this, SIGNAL(PlaybackFailed()));
    m_inner = inner;
    m_state = inner->playState();
    return true;
}

void LazyMediaPlayer::prepare()
{
    if (m_inner || m_loadFailed || m_preloader)
        return;
    // dlopen() of the plugin pulls in about a hundred libraries: half a second
    // on a busy machine, spent here while the user is still choosing. The
    // library stays loaded when this loader goes; load() below finds it in
    // (or waits for the worker to finish loading it) and makes the engine on
    // this thread, where it lives.
    m_preloader = QThread::create([path = m_pluginPath] {
        QPluginLoader loader(path);
        loader.load();
    });
    connect(m_preloader, &QThread::finished, this, [this] {
        m_preloader->deleteLater();
        m_preloader = nullptr;
        load();
        emit prepared();
    });
    m_preloader->start(QThread::LowPriority);
}

void LazyMediaPlayer::forwardState(PlayState state)
{
    setState(state);
}

void LazyMediaPlayer::setState(PlayState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit PlayStateChange(state);
}

void LazyMediaPlayer::setAutoStart(bool on)
{
    m_autoStart = on;
    if (m_inner)
        m_inner->setAutoStart(on);
}

void LazyMediaPlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    if (m_inner)
        m_inner->setVolume(m_volume);
}

int LazyMediaPlayer::volume() const
{
    return m_inner ? m_inner->volume() : m_volume;
}

void LazyMediaPlayer::setUrl(const QString &url)
{
    if (m_inner) {
        m_url = url;
        m_inner->setUrl(url);
        return;
    }
    if (url == m_url && m_state != PlayState::Undefined && !m_autoStart)
        return;
    m_url = url;
    setState(url.isEmpty() ? PlayState::Undefined : PlayState::Ready);
    if (m_autoStart && !url.isEmpty())
        play();
}

QString LazyMediaPlayer::url() const
{
    return m_inner ? m_inner->url() : m_url;
}

void LazyMediaPlayer::play()
{
    if (m_url.isEmpty() && !m_inner)
        return;
    if (load())
        m_inner->play();
    else
        emit PlaybackFailed(); // without its engine the program plays nothing
}

void LazyMediaPlayer::stop()
{
    if (m_inner)
        m_inner->stop();
    else if (!m_url.isEmpty())
        setState(PlayState::Stopped);
}

double LazyMediaPlayer::currentPosition() const
{
    return m_inner ? m_inner->currentPosition() : 0.0;
}

PlayState LazyMediaPlayer::playState() const
{
    return m_inner ? m_inner->playState() : m_state;
}

std::optional<QString> LazyMediaPlayer::getItemInfo(const QString &name) const
{
    if (!m_inner)
        return std::nullopt;
    return m_inner->getItemInfo(name);
}

int LazyMediaPlayer::bufferingProgress() const
{
    return m_inner ? m_inner->bufferingProgress() : 0;
}

void LazyMediaPlayer::close()
{
    if (m_inner) {
        m_inner->close();
    } else if (!m_url.isEmpty()) {
        setState(PlayState::Stopped);
    }
    m_url.clear();
}
