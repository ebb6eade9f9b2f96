#pragma once
// The first look at what an address sends, on the source's thread: the
// station's titles taken out of the sound (ICY metadata), and a playlist
// told from a stream by its first bytes, read whole and handed up instead of
// being played. Nothing downstream may seek in a radio stream.
#include "platform/media/engine/StreamBytes.h"

#include <gst/gst.h>

#include <optional>
#include <string>

class SourceProbe {
public:
    // Watches the source pad of `source`; notes go to `pipeline`'s bus.
    SourceProbe(GstElement *pipeline, GstElement *source);

private:
    static GstPadProbeReturn onData(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    GstPadProbeReturn event(GstPadProbeInfo *info);
    GstPadProbeReturn buffer(GstPadProbeInfo *info);

    enum class Body { Unknown, Media, Playlist, PlaylistRead };

    GstElement *m_pipeline;
    // The source's thread only.
    std::optional<streambytes::IcyReader> m_icy; // the station sends titles in the sound
    Body m_body = Body::Unknown;
    std::string m_playlist;
};
