#include "mpris/MprisLogic.h"

#include "platform/media/MediaPlayer.h"

#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

const char *const StationName = "Lumo电台";

QString PlaybackStatusFor(PlayState playState, qint16 nplay)
{
    switch (playState) {
    case PlayState::Playing:
        return QStringLiteral("Playing");
    case PlayState::Paused:
        return QStringLiteral("Paused");
    case PlayState::Buffering:
    case PlayState::Transitioning:
        return nplay == 1 ? QStringLiteral("Playing") : QStringLiteral("Stopped");
    default:
        return QStringLiteral("Stopped");
    }
}

std::optional<double> VolumeLevelFor(double asked)
{
    if (std::isnan(asked))
        return std::nullopt;
    return std::clamp(asked, 0.0, 1.0);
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
