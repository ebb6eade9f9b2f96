/*
 * Sorts what leaves the source's pad before anything downstream sees it. Caps come ahead of the
 * data and may set up the ICY reader. Each buffer is then stripped of metadata, its titles go to
 * the bus, and the first sound bytes settle whether the body is media, which flows on, or a
 * playlist, which is gathered and withheld. The gathered text is posted at the size limit or, if
 * the body stays below it, at end of stream.
 */
#include "platform/media/engine/SourceProbe.h"

#include "platform/media/engine/EngineProtocol.h"
#include "platform/media/engine/PipelineNote.h"

#include <algorithm>
#include <vector>

SourceProbe::SourceProbe(GstElement *pipeline, GstElement *source)
    : m_pipeline(pipeline)
{
    GstPad *pad = gst_element_get_static_pad(source, "src");
    // The pad gets a bare pointer to this object and no destroy notify, so the object must outlive
    // the data flow on the pad.
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &SourceProbe::onData, this, nullptr);
    // A radio stream is heard from where it is: nothing downstream seeks in
    // it (the Ogg demuxer would look for the end of a body that has one, with
    // a second connection).
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_QUERY_UPSTREAM, [](GstPad *, GstPadProbeInfo *info, gpointer) {
        GstQuery *query = GST_PAD_PROBE_INFO_QUERY(info);
        if (GST_QUERY_TYPE(query) != GST_QUERY_SEEKING)
            return GST_PAD_PROBE_OK;
        GstFormat format;
        gst_query_parse_seeking(query, &format, nullptr, nullptr, nullptr);
        gst_query_set_seeking(query, format, FALSE, 0, -1);
        // HANDLED gives the asker this answer as a success; DROP would make the query fail, and OK
        // would pass it on to the source.
        return GST_PAD_PROBE_HANDLED;
    }, nullptr, nullptr);
    gst_object_unref(pad);
}

GstPadProbeReturn SourceProbe::onData(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *self = static_cast<SourceProbe *>(data);
    return (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) ? self->event(info) : self->buffer(info);
}

GstPadProbeReturn SourceProbe::event(GstPadProbeInfo *info)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps *caps = nullptr;
        gst_event_parse_caps(event, &caps);
        const GstStructure *s = gst_caps_get_structure(caps, 0);
        int interval = 0;
        // A repeated caps event keeps the reader already there: a new one would restart the byte
        // count in the middle of an interval.
        if (gst_structure_has_name(s, "application/x-icy") && gst_structure_get_int(s, "metadata-interval", &interval)
            && interval > 0 && !m_icy)
            m_icy.emplace(std::size_t(interval));
        // What the body is, typefind finds out from the bytes.
        return GST_PAD_PROBE_DROP;
    }
    // The body ended below the limit. PlaylistRead does not match here, because its note went out
    // when the limit was reached.
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && m_body == Body::Playlist) {
        postNote(m_pipeline, PipelineNote::Playlist, m_playlist);
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn SourceProbe::buffer(GstPadProbeInfo *info)
{
    constexpr std::size_t kMax = engineprotocol::MaxPlaylistBytes;
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_DROP;
    std::string sound;
    std::vector<std::string> titles;
    if (m_icy)
        m_icy->feed(map.data, map.size, sound, titles);
    const bool stripped = m_icy.has_value();
    if (!stripped)
        sound.assign(reinterpret_cast<const char *>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    for (const std::string &title : titles)
        postNote(m_pipeline, PipelineNote::Title, title);
    // A piece of pure metadata must not settle the body's kind: m_body stays Unknown until sound
    // bytes come.
    if (sound.empty())
        return GST_PAD_PROBE_DROP;
    // Hls counts as Media here and goes on downstream.
    if (m_body == Body::Unknown)
        m_body = streambytes::classify(sound) == streambytes::Kind::Playlist ? Body::Playlist : Body::Media;
    if (m_body == Body::Playlist) {
        // The min keeps the unsigned subtraction from wrapping. With 10 bytes of room left and 50
        // arriving, 10 are kept.
        m_playlist += sound.substr(0, kMax - std::min(kMax, m_playlist.size()));
        if (m_playlist.size() >= kMax) {
            m_body = Body::PlaylistRead; // read enough: what there is stands for the playlist
            postNote(m_pipeline, PipelineNote::Playlist, m_playlist);
        }
        return GST_PAD_PROBE_DROP;
    }
    if (m_body == Body::PlaylistRead)
        return GST_PAD_PROBE_DROP;
    if (stripped) {
        GstBuffer *out = gst_buffer_new_memdup(sound.data(), sound.size());
        gst_buffer_copy_into(out, buffer, GST_BUFFER_COPY_FLAGS, 0, -1);
        // The reference held in info is the probe's to replace: the old buffer is released here,
        // and the pad pushes the new one instead.
        gst_buffer_unref(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = out;
    }
    return GST_PAD_PROBE_OK;
}
