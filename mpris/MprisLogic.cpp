#include "mpris/MprisLogic.h"

#include "platform/MediaPlayer.h"

#include <QDBusObjectPath>
#include <QStringList>

const char *const StationName = "Lumo电台";

QString PlaybackStatusFor(int playState, qint16 nplay)
{
    switch (static_cast<PlayState>(playState)) {
    case PlayState::Playing:
        return QStringLiteral("Playing");
    case PlayState::Paused:
        return QStringLiteral("Paused");
    case PlayState::Buffering:
    case PlayState::Waiting:
    case PlayState::Transitioning:
    case PlayState::Ready:
        return nplay == 1 ? QStringLiteral("Playing") : QStringLiteral("Stopped");
    default:
        return QStringLiteral("Stopped");
    }
}

QString ChannelNameFor(const PlayerState &state)
{
    const bool fm = !state.FmStreamUrl.isEmpty() && state.CurrentStreamUrl == state.FmStreamUrl;
    return fm ? QStringLiteral("调频广播") : QStringLiteral("网络电台");
}

QVariantMap MetadataFor(const PlayerState &state, const std::optional<QString> &streamTitle)
{
    const QString channel = ChannelNameFor(state);
    const bool fm = channel == QStringLiteral("调频广播");
    const QString title = streamTitle && !streamTitle->trimmed().isEmpty() ? *streamTitle : channel;
    return {
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(fm ? "/org/lumo/Player/channel/fm" : "/org/lumo/Player/channel/net"))},
        {QStringLiteral("xesam:title"), title},
        {QStringLiteral("xesam:album"), channel},
        {QStringLiteral("xesam:artist"), QStringList{QString::fromUtf8(StationName)}},
    };
}
