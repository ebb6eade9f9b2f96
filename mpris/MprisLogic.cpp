/*
 * Turns player values into what media controls show, keeping no state between calls; MetadataFor
 * takes its channel wording from ChannelNameFor.
 */
#include "mpris/MprisLogic.h"

#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

const char *const StationName = "Lumo电台";

QString PlaybackStatusFor(qint16 nplay)
{
    return nplay == 1 ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

std::optional<double> VolumeLevelFor(double asked)
{
    // Tested first, because NaN compares false with both bounds and clamp would not catch it.
    if (std::isnan(asked))
        return std::nullopt;
    // 1.7 becomes 1.0, -0.2 becomes 0.0, and infinity becomes 1.0.
    return std::clamp(asked, 0.0, 1.0);
}

Channel OtherChannel(Channel channel)
{
    return channel == Channel::Fm ? Channel::Net : Channel::Fm;
}

QString ChannelNameFor(Channel channel)
{
    return channel == Channel::Fm ? QStringLiteral("调频广播") : QStringLiteral("网络电台");
}

QVariantMap MetadataFor(Channel channel, const std::optional<QString> &streamTitle)
{
    const QString name = ChannelNameFor(channel);
    const bool fm = channel == Channel::Fm;
    // A title of nothing but whitespace counts as none; any other is passed on untrimmed.
    const QString title = streamTitle && !streamTitle->trimmed().isEmpty() ? *streamTitle : name;
    // The track id is wrapped so that it travels as a D-Bus object path, not a string.
    return {
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(fm ? "/org/lumo/Player/channel/fm" : "/org/lumo/Player/channel/net"))},
        {QStringLiteral("xesam:title"), title},
        {QStringLiteral("xesam:album"), name},
        {QStringLiteral("xesam:artist"), QStringList{QString::fromUtf8(StationName)}},
    };
}
