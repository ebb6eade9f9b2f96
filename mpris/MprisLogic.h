#pragma once
// What the desktop's media controls are told about the player, worked out from
// the values the player's and the controller's events carry: the playback
// status, the metadata of what plays, the volume as a fraction. Plain
// functions, so the mapping is tested without a bus.
#include "core/PlayerState.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// The station, as media controls show it beside the channel.
extern const char *const StationName;

// "Playing" while a play request stands (nplay 1), "Stopped" otherwise. A
// live stream is heard, reached for, or waited on: while the player connects,
// buffers or waits to reach the station again after a drop or a refusal, the
// request stands and the desktop shows the player as playing, so that its
// pause key means stop, as it does while the sound plays. What the desktop
// shows is what PlayPause does: from Playing it stops, from Stopped it plays.
QString PlaybackStatusFor(qint16 nplay);

// A volume asked for from outside (0 silent .. 1 full) as one the knob can
// take: out-of-range values to the nearer end; nullopt for one that is no
// number at all.
std::optional<double> VolumeLevelFor(double asked);

// The station's other channel.
Channel OtherChannel(Channel channel);

// The channel's name: 调频广播 or 网络电台.
QString ChannelNameFor(Channel channel);

// The metadata map of the channel that plays: a track id per channel, the
// stream title as xesam:title (the channel's name while the stream names
// nothing), the channel as xesam:album and the station as xesam:artist.
QVariantMap MetadataFor(Channel channel, const std::optional<QString> &streamTitle);
