#include "platform/media/engine/RadioPipeline.h"

#include "platform/media/engine/FfmpegFeed.h"
#include "platform/media/engine/GstPlugins.h"
#include "platform/media/engine/StreamBytes.h"

#include "Version.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace {

// A playlist is a few lines of text; more than this is no playlist of ours.
constexpr std::size_t kMaxPlaylistBytes = 256 * 1024;

// Decoded sound held ahead of the output. When it runs dry the stream pauses
// and reports how full it is until it holds this much again.
constexpr guint64 kBufferNs = 2 * GST_SECOND;
// How long after the queue ran empty the stream is judged (see onStarveCheck):
// longer than the output's own buffer.
constexpr guint64 kStarveCheckNs = 500 * GST_MSECOND;

bool isNetworkScheme(const std::string &url)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    for (char &c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char *allowed : {"http", "https", "mms", "mmsh", "mmst", "rtsp", "rtmp"}) {
        if (scheme == allowed)
            return true;
    }
    return false;
}

// The sound server's output (PulseAudio, else ALSA), opened: READY means the
// server or device is there. A quarter second of buffer at the server: the
// volume, applied before it, is heard within that quarter second. It is
// refilled in 10 ms periods (GStreamer's own): measured against 50 ms, the
// engine and the server together spent a third less of a core (0.9 % against
// 1.2 %).
GstElement *openOutputSink()
{
    for (const char *factory : {"pulsesink", "alsasink"}) {
        GstElement *sink = gstplugins::make(factory);
        if (!sink)
            continue;
        g_object_set(sink, "buffer-time", gint64(250000), "latency-time", gint64(10000), nullptr);
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "client-name"))
            g_object_set(sink, "client-name", "lumoplayer", nullptr);
        if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
            return sink;
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
    }
    return nullptr;
}

// An output opened before the first address came (see prepare()).
GstElement *spareOutput = nullptr;

bool isHttp(const std::string &url)
{
    return g_ascii_strncasecmp(url.c_str(), "http://", 7) == 0 || g_ascii_strncasecmp(url.c_str(), "https://", 8) == 0;
}

} // namespace

bool RadioPipeline::loadBasePlugins(const std::string &output)
{
    bool ok = true;
    for (const char *plugin : {"coreelements", "soup", "typefindfunctions", "audioconvert", "audioresample", "volume"})
        ok = gstplugins::load(plugin) && ok;
    if (output == "auto")
        gstplugins::load("pulseaudio");
    return ok;
}

void RadioPipeline::prepare(const std::string &output)
{
    if (output == "auto" && !spareOutput)
        spareOutput = openOutputSink();
    gstplugins::load("audioparsers");
    gstplugins::load("mpg123");
}

void RadioPipeline::releasePrepared()
{
    if (spareOutput) {
        gst_element_set_state(spareOutput, GST_STATE_NULL);
        gst_object_unref(spareOutput);
        spareOutput = nullptr;
    }
}

RadioPipeline::RadioPipeline(const std::string &url, const std::string &output, double gain, Listener listener)
    : m_url(url)
    , m_output(output)
    , m_gain(gain)
    , m_listener(std::move(listener))
{
}

RadioPipeline::~RadioPipeline()
{
    if (m_feed)
        m_feed->cancel(); // its thread may be blocked on the appsrc: unblock it first
    if (m_refillTimer)
        g_source_remove(m_refillTimer);
    if (m_starveTimer)
        g_source_remove(m_starveTimer);
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (m_busWatch)
            g_source_remove(m_busWatch);
        gst_object_unref(m_pipeline);
    }
    delete m_feed;
}

void RadioPipeline::post(const char *name, const std::string &bytes)
{
    GstStructure *s = gst_structure_new_empty(name);
    if (!bytes.empty()) {
        GBytes *data = g_bytes_new(bytes.data(), bytes.size());
        gst_structure_set(s, "bytes", G_TYPE_BYTES, data, nullptr);
        g_bytes_unref(data);
    }
    gst_element_post_message(m_pipeline, gst_message_new_application(GST_OBJECT(m_pipeline), s));
}

void RadioPipeline::finish(End end)
{
    if (m_over)
        return;
    m_over = true;
    if (m_refillTimer) {
        g_source_remove(m_refillTimer);
        m_refillTimer = 0;
    }
    if (m_starveTimer) {
        g_source_remove(m_starveTimer);
        m_starveTimer = 0;
    }
    if (m_feed)
        m_feed->cancel();
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_listener.ended)
        m_listener.ended(end);
}

GstElement *RadioPipeline::makeOutput()
{
    if (m_output == "null") {
        GstElement *sink = gstplugins::make("fakesink");
        g_object_set(sink, "sync", TRUE, nullptr);
        return sink;
    }
    if (m_output.rfind("wav:", 0) == 0) {
        // Tests look at the sound itself: 16-bit mono WAV, in real time.
        GstElement *bin = gst_bin_new("wav");
        GstElement *convert = gstplugins::make("audioconvert");
        GstElement *caps = gstplugins::make("capsfilter");
        GstElement *wav = gstplugins::make("wavenc");
        GstElement *file = gstplugins::make("filesink");
        if (!convert || !caps || !wav || !file)
            return nullptr;
        GstCaps *mono = gst_caps_from_string("audio/x-raw,format=S16LE,channels=1");
        g_object_set(caps, "caps", mono, nullptr);
        gst_caps_unref(mono);
        g_object_set(file, "location", m_output.c_str() + 4, "sync", TRUE, nullptr);
        gst_bin_add_many(GST_BIN(bin), convert, caps, wav, file, nullptr);
        gst_element_link_many(convert, caps, wav, file, nullptr);
        GstPad *pad = gst_element_get_static_pad(convert, "sink");
        gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
        gst_object_unref(pad);
        return bin;
    }
    if (m_output == "auto" && spareOutput) {
        GstElement *spare = std::exchange(spareOutput, nullptr);
        // The sound server may have gone (or restarted) since: the name of its
        // device is its answer that the connection still holds.
        gchar *device = nullptr;
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(spare), "device-name"))
            g_object_get(spare, "device-name", &device, nullptr);
        const bool alive = device != nullptr;
        g_free(device);
        if (alive)
            return spare;
        gst_element_set_state(spare, GST_STATE_NULL);
        gst_object_unref(spare);
    }
    return openOutputSink();
}

bool RadioPipeline::buildTail()
{
    GstElement *queue = gstplugins::make("queue");
    GstElement *convert = gstplugins::make("audioconvert");
    GstElement *resample = gstplugins::make("audioresample");
    GstElement *caps = gstplugins::make("capsfilter");
    m_volume = gstplugins::make("volume");
    GstElement *output = makeOutput();
    if (!queue || !convert || !resample || !caps || !m_volume || !output) {
        for (GstElement *e : {queue, convert, resample, caps, m_volume, output}) {
            if (e)
                gst_object_unref(e);
        }
        m_volume = nullptr;
        return false;
    }
    g_object_set(queue, "max-size-time", guint64(kBufferNs), "max-size-bytes", 0u, "max-size-buffers", 0u, nullptr);
    g_signal_connect(queue, "underrun", G_CALLBACK(&RadioPipeline::onUnderrun), this);
    // 16-bit samples, as the decoders give them and the sound server takes
    // them: nothing to convert on either side.
    GstCaps *s16 = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved");
    g_object_set(caps, "caps", s16, nullptr);
    gst_caps_unref(s16);
    g_object_set(m_volume, "volume", m_gain, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), queue, convert, resample, caps, m_volume, output, nullptr);
    if (!gst_element_link_many(queue, convert, resample, caps, m_volume, output, nullptr))
        return false;
    GstPad *pad = gst_element_get_static_pad(caps, "src");
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &RadioPipeline::onSound, this, nullptr);
    gst_object_unref(pad);
    pad = gst_element_get_static_pad(queue, "sink");
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                      &RadioPipeline::onTailEvent, this, nullptr);
    gst_object_unref(pad);
    m_tail = queue;
    return true;
}

// On the queue's thread: the decoded sound ran out before the output did.
void RadioPipeline::onUnderrun(GstElement *, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    if (!self->m_sourceEnded)
        self->post("lumo-underrun");
}

GstPadProbeReturn RadioPipeline::onTailEvent(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        const GstClockTime duration = GST_BUFFER_DURATION(GST_PAD_PROBE_INFO_BUFFER(info));
        if (GST_CLOCK_TIME_IS_VALID(duration))
            self->m_inflowNs += duration;
    } else if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        self->m_sourceEnded = true; // what is left plays out
    }
    return GST_PAD_PROBE_OK;
}

// Some time after the queue ran empty: a station that keeps up (even one that
// sends in real time, with nothing ahead) has sent about as much sound as went
// by; one that stalls has not, and the output has run dry by now.
gboolean RadioPipeline::onStarveCheck(gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    self->m_starveTimer = 0;
    const guint64 came = self->m_inflowNs - self->m_inflowAtUnderrun;
    if (self->m_over || !self->m_playing || self->m_buffering || self->m_sourceEnded
        || came >= kStarveCheckNs / 2)
        return G_SOURCE_REMOVE;
    self->m_buffering = true;
    self->m_percent = -1;
    gst_element_set_state(self->m_pipeline, GST_STATE_PAUSED);
    onRefill(self);
    self->m_refillTimer = g_timeout_add(200, &RadioPipeline::onRefill, self);
    return G_SOURCE_REMOVE;
}

// While paused for a refill: how full the buffer is, until it is full.
gboolean RadioPipeline::onRefill(gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    guint64 level = 0;
    g_object_get(self->m_tail, "current-level-time", &level, nullptr);
    if (level >= kBufferNs * 95 / 100 || self->m_sourceEnded) {
        self->m_refillTimer = 0;
        gst_element_set_state(self->m_pipeline, GST_STATE_PLAYING);
        return G_SOURCE_REMOVE;
    }
    const int percent = int(std::min<guint64>(99, level * 100 / kBufferNs));
    if (percent != self->m_percent) {
        self->m_percent = percent;
        if (self->m_listener.buffering)
            self->m_listener.buffering(percent);
    }
    return G_SOURCE_CONTINUE;
}

void RadioPipeline::start()
{
    m_pipeline = gst_pipeline_new("lumo");
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    m_busWatch = gst_bus_add_watch(bus, &RadioPipeline::onBusMessage, this);
    gst_object_unref(bus);

    // Only network addresses are opened, whatever asks.
    if (!isNetworkScheme(m_url)) {
        finish(End::Unreachable);
        return;
    }
    if (!buildTail()) {
        finish(End::NoOutput);
        return;
    }
    if (!isHttp(m_url) || m_viaFfmpeg) {
        // mms, rtsp, rtmp (and Windows Media over plain http): FFmpeg reads
        // and decodes, the tail plays.
        GstElement *appsrc = gstplugins::make("appsrc");
        if (!appsrc) {
            finish(End::Unplayable);
            return;
        }
        g_object_set(appsrc, "format", GST_FORMAT_TIME, "block", TRUE, nullptr);
        gst_bin_add(GST_BIN(m_pipeline), appsrc);
        m_feed = FfmpegFeed::create(m_url, appsrc, [this](FfmpegFeed::Event event) {
            // On the feed's thread: the bus brings it to the main loop.
            switch (event) {
            case FfmpegFeed::Event::Opened: post("lumo-opened"); break;
            case FfmpegFeed::Event::Unreachable: post("lumo-unreachable"); break;
            case FfmpegFeed::Event::Unplayable: post("lumo-unplayable"); break;
            }
        });
        if (!m_feed) {
            finish(End::Unplayable);
            return;
        }
        m_tailTaken = true;
        gst_element_link(appsrc, m_tail);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        m_feed->start();
        return;
    }

    GstElement *source = gstplugins::make("souphttpsrc");
    GstElement *typefind = gstplugins::make("typefind");
    if (!source || !typefind) {
        finish(End::Unplayable);
        return;
    }
    // One connection per attempt: retries are the player's, with its back-off.
    g_object_set(source, "location", m_url.c_str(), "iradio-mode", TRUE, "retries", 0, "timeout", 10u,
                 "user-agent", LumoUserAgent, "automatic-redirect", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(m_pipeline), source, typefind, nullptr);
    gst_element_link(source, typefind);
    GstPad *pad = gst_element_get_static_pad(source, "src");
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &RadioPipeline::onSourceData, this, nullptr);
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
        return GST_PAD_PROBE_HANDLED;
    }, nullptr, nullptr);
    gst_object_unref(pad);
    g_signal_connect(typefind, "have-type", G_CALLBACK(&RadioPipeline::onHaveType), this);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

// The address serves Windows Media (ASF), which nothing of GStreamer decodes
// here: the same address again, read by FFmpeg this time.
void RadioPipeline::restartViaFfmpeg()
{
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    g_source_remove(m_busWatch);
    m_busWatch = 0;
    gst_object_unref(m_pipeline);
    m_pipeline = nullptr;
    m_tail = nullptr;
    m_volume = nullptr;
    m_icy.reset();
    m_tailTaken = false;
    m_typefound = false;
    m_sniffed = 0;
    m_viaFfmpeg = true;
    start();
}

void RadioPipeline::setGain(double gain)
{
    m_gain = gain;
    if (m_volume)
        g_object_set(m_volume, "volume", gain, nullptr);
}

// On the source's thread: takes the station's titles out of the sound, and
// tells a playlist from a stream by its first bytes.
GstPadProbeReturn RadioPipeline::onSourceData(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps *caps = nullptr;
            gst_event_parse_caps(event, &caps);
            const GstStructure *s = gst_caps_get_structure(caps, 0);
            int interval = 0;
            if (gst_structure_has_name(s, "application/x-icy")
                && gst_structure_get_int(s, "metadata-interval", &interval) && interval > 0 && !self->m_icy)
                self->m_icy.emplace(std::size_t(interval));
            // What the body is, typefind finds out from the bytes.
            return GST_PAD_PROBE_DROP;
        }
        if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && self->m_sniffed == 2) {
            self->post("lumo-playlist", self->m_playlist);
            return GST_PAD_PROBE_DROP;
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_DROP;
    std::string sound;
    std::vector<std::string> titles;
    if (self->m_icy)
        self->m_icy->feed(map.data, map.size, sound, titles);
    const bool stripped = self->m_icy.has_value();
    if (!stripped)
        sound.assign(reinterpret_cast<const char *>(map.data), map.size);
    gst_buffer_unmap(buffer, &map);
    for (const std::string &title : titles)
        self->post("lumo-title", title);
    if (sound.empty())
        return GST_PAD_PROBE_DROP;
    if (self->m_sniffed == 0)
        self->m_sniffed = streambytes::classify(sound) == streambytes::Kind::Playlist ? 2 : 1;
    if (self->m_sniffed == 2) {
        self->m_playlist += sound.substr(0, kMaxPlaylistBytes - std::min(kMaxPlaylistBytes, self->m_playlist.size()));
        if (self->m_playlist.size() >= kMaxPlaylistBytes) {
            self->m_sniffed = 3; // read enough: what there is stands for the playlist
            self->post("lumo-playlist", self->m_playlist);
        }
        return GST_PAD_PROBE_DROP;
    }
    if (self->m_sniffed == 3)
        return GST_PAD_PROBE_DROP;
    if (stripped) {
        GstBuffer *out = gst_buffer_new_memdup(sound.data(), sound.size());
        gst_buffer_copy_into(out, buffer, GST_BUFFER_COPY_FLAGS, 0, -1);
        gst_buffer_unref(buffer);
        GST_PAD_PROBE_INFO_DATA(info) = out;
    }
    return GST_PAD_PROBE_OK;
}

// On the tail's thread: drops the digital silence in front of a stream's
// first sound, once, and moves what follows forward so that it plays at once.
GstPadProbeReturn RadioPipeline::onSound(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (self->m_firstPts < 0 && GST_CLOCK_TIME_IS_VALID(pts))
        self->m_firstPts = gint64(pts);
    if (self->m_trim.trimming()) {
        GstCaps *caps = gst_pad_get_current_caps(pad);
        GstAudioInfo audio;
        const bool known = caps && gst_audio_info_from_caps(&audio, caps);
        if (caps)
            gst_caps_unref(caps);
        if (!known) {
            self->m_trim.stop();
        } else {
            GstMapInfo map;
            gst_buffer_map(buffer, &map, GST_MAP_READ);
            const streambytes::SilenceTrim::Cut cut = self->m_trim.next(
                reinterpret_cast<const gint16 *>(map.data), map.size / sizeof(gint16), audio.channels, audio.rate);
            gst_buffer_unmap(buffer, &map);
            if (cut.dropAll)
                return GST_PAD_PROBE_DROP;
            if (cut.silentFrames > 0) {
                buffer = gst_buffer_make_writable(buffer);
                gst_buffer_resize(buffer, gssize(cut.silentFrames * std::size_t(audio.channels) * sizeof(gint16)), -1);
                if (GST_CLOCK_TIME_IS_VALID(pts))
                    GST_BUFFER_PTS(buffer) = pts + cut.silentNs;
                if (GST_BUFFER_DURATION_IS_VALID(buffer))
                    GST_BUFFER_DURATION(buffer) -= std::min(GST_BUFFER_DURATION(buffer), cut.silentNs);
                GST_PAD_PROBE_INFO_DATA(info) = buffer;
            }
        }
    }
    const guint64 trimmedNs = self->m_trim.trimmedNs();
    if (trimmedNs > 0 && GST_CLOCK_TIME_IS_VALID(GST_BUFFER_PTS(buffer))) {
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = std::max<gint64>(self->m_firstPts, gint64(GST_BUFFER_PTS(buffer) - trimmedNs));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    return GST_PAD_PROBE_OK;
}

void RadioPipeline::onHaveType(GstElement *typefind, guint, GstCaps *caps, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    GstPad *pad = gst_element_get_static_pad(typefind, "src");
    // The first typefind judges the body itself; later ones a demuxer's track.
    const bool top = GST_ELEMENT_PARENT(typefind) && !self->m_typefound;
    self->m_typefound = true;
    self->handlePad(pad, caps, top);
    gst_object_unref(pad);
}

void RadioPipeline::onPadAdded(GstElement *, GstPad *pad, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    self->handlePad(pad, caps, false);
    gst_caps_unref(caps);
}

// Links what follows a pad whose content is now known: a demuxer (whose own
// pads come back here), a decoder into the tail, or nothing at all.
void RadioPipeline::handlePad(GstPad *pad, GstCaps *caps, bool top)
{
    const GstStructure *s = caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps)
        ? gst_caps_get_structure(caps, 0) : nullptr;
    const std::string name = s ? gst_structure_get_name(s) : "";
    bool ok = false;
    if (!s) {
        ok = linkChain(pad, {"typefind"}, false);
    } else if (name == "application/x-hls") {
        ok = linkChain(pad, {"hlsdemux"}, false);
    } else if (name == "video/mpegts") {
        ok = linkChain(pad, {"tsdemux"}, false);
    } else if (name == "application/ogg" || name == "audio/ogg") {
        ok = linkChain(pad, {"oggdemux"}, false);
    } else if (name == "application/x-id3") {
        ok = linkChain(pad, {"id3demux"}, false);
    } else if (!m_tailTaken && name == "audio/x-wav") {
        ok = linkChain(pad, {"wavparse"}, true); // its sound pad is there from the start
    } else if (!m_tailTaken && name == "audio/mpeg") {
        int version = 1;
        gst_structure_get_int(s, "mpegversion", &version);
        ok = version == 1 ? linkChain(pad, {"mpegaudioparse", "mpg123audiodec"}, true)
                          : linkChain(pad, {"aacparse", "faad"}, true);
    } else if (!m_tailTaken && name == "audio/x-vorbis") {
        ok = linkChain(pad, {"vorbisdec"}, true);
    } else if (!m_tailTaken && name == "audio/x-opus") {
        ok = linkChain(pad, {"opusdec"}, true);
    } else if (!m_tailTaken && name == "audio/x-raw") {
        ok = linkChain(pad, {}, true);
    }
    if (ok)
        return;
    if (top) {
        // The body is something other than sound. A page (a captive portal, a
        // server's error page) may give way to the stream later; a format
        // nothing here decodes will not.
        if (name == "video/x-ms-asf" && !m_viaFfmpeg)
            post("lumo-asf"); // Windows Media: FFmpeg reads it
        else
            post(g_str_has_prefix(name.c_str(), "text/") || name.empty() ? "lumo-unreachable" : "lumo-unplayable");
    } else {
        linkChain(pad, {"fakesink"}, false); // a second track, pictures: not for us
    }
}

bool RadioPipeline::linkChain(GstPad *pad, std::initializer_list<const char *> factories, bool toTail)
{
    std::vector<GstElement *> chain;
    for (const char *factory : factories) {
        GstElement *element = gstplugins::make(factory);
        if (!element) {
            g_message("no element %s", factory);
            for (GstElement *e : chain)
                gst_object_unref(e);
            return false;
        }
        if (std::strcmp(factory, "fakesink") == 0)
            g_object_set(element, "async", FALSE, "sync", FALSE, nullptr);
        chain.push_back(element);
    }
    for (GstElement *e : chain)
        gst_bin_add(GST_BIN(m_pipeline), e);
    GstElement *previous = nullptr;
    bool ok = true;
    for (GstElement *e : chain) {
        if (previous)
            ok = ok && gst_element_link(previous, e);
        previous = e;
    }
    if (toTail) {
        m_tailTaken = true;
        ok = ok && (previous ? gst_element_link(previous, m_tail) : true);
    }
    for (GstElement *e : chain) {
        const char *factory = GST_OBJECT_NAME(gst_element_get_factory(e));
        if (g_str_equal(factory, "typefind"))
            g_signal_connect(e, "have-type", G_CALLBACK(&RadioPipeline::onHaveType), this);
        else if (g_str_has_suffix(factory, "demux"))
            g_signal_connect(e, "pad-added", G_CALLBACK(&RadioPipeline::onPadAdded), this);
        gst_element_sync_state_with_parent(e);
    }
    GstElement *first = chain.empty() ? m_tail : chain.front();
    GstPad *sink = gst_element_get_static_pad(first, "sink");
    ok = ok && sink && gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    if (sink)
        gst_object_unref(sink);
    if (!ok)
        g_message("could not link %s", chain.empty() ? "the tail" : GST_OBJECT_NAME(chain.front()));
    if (ok && toTail)
        post("lumo-opened");
    return ok;
}

// The HTTP source tells what the server answered (before the error that a
// refusal brings): its status and, for a server that asks to be left alone
// for a while, its Retry-After.
void RadioPipeline::readAnswer(const GstStructure *headers)
{
    guint status = 0;
    if (gst_structure_get_uint(headers, "http-status-code", &status))
        m_httpStatus = int(std::min<guint>(status, 999));
    m_retryAfterS = -1;
    const GValue *response = gst_structure_get_value(headers, "response-headers");
    if (!response || !GST_VALUE_HOLDS_STRUCTURE(response))
        return;
    const GstStructure *fields = gst_value_get_structure(response);
    for (int i = 0; i < gst_structure_n_fields(fields); ++i) {
        const gchar *name = gst_structure_nth_field_name(fields, guint(i));
        if (g_ascii_strcasecmp(name, "Retry-After") != 0)
            continue;
        const GValue *value = gst_structure_get_value(fields, name);
        if (value && G_VALUE_HOLDS_STRING(value) && g_value_get_string(value))
            m_retryAfterS = streambytes::retryAfterSeconds(g_value_get_string(value), std::time(nullptr));
    }
}

gboolean RadioPipeline::onBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    if (self->m_over)
        return TRUE;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_APPLICATION: {
        const GstStructure *s = gst_message_get_structure(message);
        std::string bytes;
        if (const GValue *value = gst_structure_get_value(s, "bytes")) {
            gsize size = 0;
            const auto *raw = static_cast<const char *>(g_bytes_get_data(static_cast<GBytes *>(g_value_get_boxed(value)), &size));
            bytes.assign(raw, size);
        }
        if (gst_structure_has_name(s, "lumo-title")) {
            if (self->m_listener.title)
                self->m_listener.title(bytes);
        } else if (gst_structure_has_name(s, "lumo-opened")) {
            if (!self->m_opened) {
                self->m_opened = true;
                if (self->m_listener.opened)
                    self->m_listener.opened();
            }
        } else if (gst_structure_has_name(s, "lumo-playlist")) {
            self->m_over = true;
            gst_element_set_state(self->m_pipeline, GST_STATE_NULL);
            if (self->m_listener.playlist)
                self->m_listener.playlist(bytes);
        } else if (gst_structure_has_name(s, "lumo-unreachable")) {
            self->finish(self->m_opened ? End::Eof : End::Unreachable);
        } else if (gst_structure_has_name(s, "lumo-asf")) {
            self->restartViaFfmpeg();
        } else if (gst_structure_has_name(s, "lumo-underrun")) {
            if (self->m_playing && !self->m_buffering && !self->m_sourceEnded && !self->m_starveTimer) {
                self->m_inflowAtUnderrun = self->m_inflowNs;
                self->m_starveTimer = g_timeout_add(guint(kStarveCheckNs / GST_MSECOND), &RadioPipeline::onStarveCheck, self);
            }
        } else if (gst_structure_has_name(s, "lumo-unplayable")) {
            self->finish(self->m_opened ? End::Eof : End::Unplayable);
        }
        break;
    }
    case GST_MESSAGE_ELEMENT:
        if (const GstStructure *s = gst_message_get_structure(message); s && gst_structure_has_name(s, "http-headers"))
            self->readAnswer(s);
        break;
    case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_pipeline)) {
            GstState old, now, pending;
            gst_message_parse_state_changed(message, &old, &now, &pending);
            if (now == GST_STATE_PLAYING && (!self->m_playing || self->m_buffering)) {
                self->m_playing = true;
                self->m_buffering = false;
                if (self->m_listener.playing)
                    self->m_listener.playing();
            }
        }
        break;
    case GST_MESSAGE_EOS:
        self->finish(self->m_opened ? End::Eof : End::Unreachable);
        break;
    case GST_MESSAGE_ERROR: {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        g_message("%s: %s (%s)", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "?",
                  debug ? debug : "");
        const bool output = GST_IS_AUDIO_BASE_SINK(GST_MESSAGE_SRC(message));
        const bool decoding = error && error->domain == GST_STREAM_ERROR
            && (error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND || error->code == GST_STREAM_ERROR_DECODE
                || error->code == GST_STREAM_ERROR_WRONG_TYPE);
        g_clear_error(&error);
        g_free(debug);
        if (output)
            self->finish(End::NoOutput);
        else if (self->m_opened)
            self->finish(End::Eof);
        else
            self->finish(decoding ? End::Unplayable : End::Unreachable);
        break;
    }
    default:
        break;
    }
    return TRUE;
}
