#pragma once
// What the desktop's media controls are told about the player, worked out from
// the player's state alone: the playback status, the metadata of what plays,
// the volume as a fraction. Plain functions, so the mapping is tested without a bus.
#include "core/PlayerState.h"
#include "platform/media/MediaPlayer.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// The station, as media controls show it beside the channel.
extern const char *const StationName;

// "Playing", "Paused" or "Stopped" for a player in `playState` (a PlayState
// number) after the user's last request `nplay` (1 play, 0 stop): what the
// listener hears. While a play request is still connecting or buffering the
// desktop shows it as playing; a stream that could not be opened, or one
// waiting to be reached again, is silent: stopped, whatever was requested.
QString PlaybackStatusFor(PlayState playState, qint16 nplay);

// A volume asked for from outside (0 silent .. 1 full) as one the knob can
// take: out-of-range values to the nearer end; nullopt for one that is no
// number at all.
std::optional<double> VolumeLevelFor(double asked);

// The current channel's name: 调频广播 when the FM stream is current, else 网络电台.
QString ChannelNameFor(const PlayerState &state);

// The metadata map: a track id per channel, the stream title as xesam:title
// (the channel's name while the stream names nothing), the channel as
// xesam:album and the station as xesam:artist.
QVariantMap MetadataFor(const PlayerState &state, const std::optional<QString> &streamTitle);
