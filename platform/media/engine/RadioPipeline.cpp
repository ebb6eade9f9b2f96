#include "platform/media/engine/RadioPipeline.h"

#include "platform/media/engine/BufferWatch.h"
#include "platform/media/engine/FfmpegFeed.h"
#include "platform/media/engine/GstPlugins.h"
#include "platform/media/engine/PipelineNote.h"
#include "platform/media/engine/SoundOutput.h"
#include "platform/media/engine/SourceProbe.h"
#include "platform/base/StreamSchemes.h"

#include "Version.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <utility>

namespace {

bool isHttp(const std::string &url)
{
    const std::string scheme = streamschemes::schemeOf(url);
    return scheme == "http" || scheme == "https";
}

void loadAll(std::initializer_list<const char *> plugins)
{
    for (const char *plugin : plugins)
        gstplugins::load(plugin);
}

// The plugins decodebin3 may choose among for a body of this type: those of
// its family of formats, loaded now (a plugin loaded stays for the engine's
// life). An ID3 or APE tag may stand in front of MP3 or AAC; bare MPEG audio
// says which of the two it is.
void loadPluginsFor(const GstStructure *caps)
{
    const std::string type = gst_structure_get_name(caps);
    loadAll({"playback"});
    int version = 1;
    if (type == "audio/mpeg" && gst_structure_get_int(caps, "mpegversion", &version) && version != 1)
        loadAll({"audioparsers", "faad"});
    else if (type == "audio/mpeg")
        loadAll({"audioparsers", "mpg123"});
    else if (type == "application/x-id3" || type == "application/x-apetag")
        loadAll({"audioparsers", "id3demux", "apetag", "mpg123", "faad"});
    else if (type == "application/x-hls")
        loadAll({"hls", "mpegtsdemux", "id3demux", "audioparsers", "mpg123", "faad"});
    else if (type == "video/mpegts")
        loadAll({"mpegtsdemux", "audioparsers", "mpg123", "faad"});
    else if (type == "application/ogg" || type == "audio/ogg" || type == "audio/x-vorbis" || type == "audio/x-opus")
        loadAll({"ogg", "vorbis", "opus", "flac", "audioparsers"});
    else if (type == "audio/x-flac")
        loadAll({"flac", "audioparsers"});
    else if (type == "audio/x-wav")
        loadAll({"wavparse"});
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
    SoundOutput::prepare(output);
    loadAll({"playback", "audioparsers", "mpg123"});
}

void RadioPipeline::releasePrepared()
{
    SoundOutput::releasePrepared();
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
    teardown();
}

// Everything of the pipeline goes; what is left is the address and the output's choice.
void RadioPipeline::teardown()
{
    if (m_feed)
        m_feed->cancel(); // its thread may be blocked on the appsrc: unblock it first
    if (m_positionTimer)
        g_source_remove(std::exchange(m_positionTimer, 0));
    if (m_watch)
        m_watch->stop();
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (m_busWatch)
            g_source_remove(std::exchange(m_busWatch, 0));
        gst_object_unref(std::exchange(m_pipeline, nullptr));
    }
    delete std::exchange(m_feed, nullptr);
    m_watch.reset();
    m_probe.reset();
    m_out.reset();
    m_tail = nullptr;
}

void RadioPipeline::finish(End end)
{
    if (m_over)
        return;
    m_over = true;
    if (m_positionTimer)
        g_source_remove(std::exchange(m_positionTimer, 0));
    if (m_watch)
        m_watch->stop();
    if (m_feed)
        m_feed->cancel();
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_listener.ended)
        m_listener.ended(end);
}

bool RadioPipeline::buildTail()
{
    m_out = std::make_unique<SoundOutput>(m_output, [this](double gain) {
        postNote(m_pipeline, PipelineNote::Volume, {}, gint64(gain * 1e6));
    });
    m_out->setGain(m_gain);
    GstElement *queue = gstplugins::make("queue");
    GstElement *convert = gstplugins::make("audioconvert");
    GstElement *resample = gstplugins::make("audioresample");
    GstElement *caps = gstplugins::make("capsfilter");
    GstElement *output = m_out->make();
    if (!queue || !convert || !resample || !caps || !output) {
        for (GstElement *e : {queue, convert, resample, caps, output}) {
            if (e)
                gst_object_unref(e);
        }
        return false;
    }
    // 16-bit samples, as the decoders give them and the sound server takes
    // them: nothing to convert on either side.
    GstCaps *s16 = gst_caps_from_string("audio/x-raw,format=S16LE,layout=interleaved");
    // A decoder that gives floating-point samples (it chose its format
    // before it was linked here) is converted without dither: digital
    // silence stays silence, for the trim to find, and no noise is added.
    g_object_set(convert, "dithering", 0, "noise-shaping", 0, nullptr);
    g_object_set(caps, "caps", s16, nullptr);
    gst_caps_unref(s16);
    gst_bin_add_many(GST_BIN(m_pipeline), queue, convert, resample, caps, output, nullptr);
    bool linked = gst_element_link_many(queue, convert, resample, caps, nullptr);
    if (GstElement *gain = m_out->gainElement()) {
        gst_bin_add(GST_BIN(m_pipeline), GST_ELEMENT(gst_object_ref(gain)));
        linked = linked && gst_element_link_many(caps, gain, output, nullptr);
    } else {
        linked = linked && gst_element_link(caps, output);
    }
    if (!linked)
        return false;
    GstPad *sound = gst_element_get_static_pad(caps, "src");
    m_watch = std::make_unique<BufferWatch>(m_pipeline, queue, sound, [this](int percent) {
        if (m_listener.buffering)
            m_listener.buffering(percent);
    });
    gst_object_unref(sound);
    if (!m_name.empty())
        m_watch->setName(m_name);
    m_tail = queue;
    return true;
}

void RadioPipeline::start()
{
    m_pipeline = gst_pipeline_new("lumo");
    GstBus *bus = gst_pipeline_get_bus(GST_PIPELINE(m_pipeline));
    m_busWatch = gst_bus_add_watch(bus, &RadioPipeline::onBusMessage, this);
    gst_object_unref(bus);

    // Only stream addresses are opened, whatever asks.
    if (!streamschemes::isStreamScheme(streamschemes::schemeOf(m_url))) {
        finish(End::Unreachable);
        return;
    }
    if (!buildTail()) {
        finish(End::NoOutput);
        return;
    }
    if (!isHttp(m_url) || m_viaFfmpeg)
        startFfmpeg();
    else
        startHttp();
}

// mms, rtsp, rtmp (and Windows Media over plain http): FFmpeg reads and
// decodes, the tail plays.
void RadioPipeline::startFfmpeg()
{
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
        case FfmpegFeed::Event::Opened: postNote(m_pipeline, PipelineNote::Opened); break;
        case FfmpegFeed::Event::Unreachable: postNote(m_pipeline, PipelineNote::Page); break;
        case FfmpegFeed::Event::Unplayable: postNote(m_pipeline, PipelineNote::Unplayable); break;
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
}

void RadioPipeline::startHttp()
{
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
    m_probe = std::make_unique<SourceProbe>(m_pipeline, source);
    g_signal_connect(typefind, "have-type", G_CALLBACK(&RadioPipeline::onHaveType), this);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

// The address serves Windows Media (ASF), which nothing of GStreamer decodes
// here: the same address again, read by FFmpeg this time.
void RadioPipeline::restartViaFfmpeg()
{
    teardown();
    m_tailTaken = false;
    m_viaFfmpeg = true;
    start();
}

void RadioPipeline::setGain(double gain)
{
    m_gain = gain;
    if (m_out)
        m_out->setGain(gain);
}

void RadioPipeline::setName(const std::string &name)
{
    m_name = name;
    if (m_watch)
        m_watch->setName(name);
}

// On the streaming thread: the body's type, from its first bytes.
void RadioPipeline::onHaveType(GstElement *typefind, guint, GstCaps *caps, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    GstPad *pad = gst_element_get_static_pad(typefind, "src");
    self->decide(pad, caps);
    gst_object_unref(pad);
}

// The engine's own first decision: a page (a captive portal, a server's error
// page) may give way to the stream later, Windows Media goes to FFmpeg, and
// anything else is GStreamer's to play, or to find it cannot.
void RadioPipeline::decide(GstPad *pad, GstCaps *caps)
{
    const GstStructure *s = caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps)
        ? gst_caps_get_structure(caps, 0) : nullptr;
    const std::string type = s ? gst_structure_get_name(s) : "";
    if (type.empty() || g_str_has_prefix(type.c_str(), "text/")) {
        postNote(m_pipeline, PipelineNote::Page);
        return;
    }
    if (type == "video/x-ms-asf") {
        postNote(m_pipeline, m_viaFfmpeg ? PipelineNote::Unplayable : PipelineNote::WindowsMedia);
        return;
    }
    loadPluginsFor(s);
    GstElement *decoder = gstplugins::make("decodebin3");
    if (!decoder) {
        postNote(m_pipeline, PipelineNote::Unplayable);
        return;
    }
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&RadioPipeline::onDecodedPad), this);
    gst_bin_add(GST_BIN(m_pipeline), decoder);
    GstPad *sink = gst_element_get_static_pad(decoder, "sink");
    const bool linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    gst_element_sync_state_with_parent(decoder);
    if (!linked)
        postNote(m_pipeline, PipelineNote::Unplayable);
}

// On a streaming thread: decodebin3 has a decoded stream. The first sound
// goes to the tail; anything else (a second track, pictures) nowhere.
void RadioPipeline::onDecodedPad(GstElement *, GstPad *pad, gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    const bool sound = g_str_has_prefix(GST_PAD_NAME(pad), "audio");
    if (sound && !self->m_tailTaken.exchange(true)) {
        GstPad *sink = gst_element_get_static_pad(self->m_tail, "sink");
        const bool linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
        gst_object_unref(sink);
        postNote(self->m_pipeline, linked ? PipelineNote::Opened : PipelineNote::Unplayable);
        return;
    }
    GstElement *nowhere = gstplugins::make("fakesink");
    if (!nowhere)
        return;
    g_object_set(nowhere, "async", FALSE, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(self->m_pipeline), nowhere);
    gst_element_sync_state_with_parent(nowhere);
    GstPad *sink = gst_element_get_static_pad(nowhere, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

// Each second while the stream is said to play: how much sound has gone out.
gboolean RadioPipeline::onPositionTick(gpointer data)
{
    auto *self = static_cast<RadioPipeline *>(data);
    if (self->m_watch && self->m_watch->playing() && self->m_listener.position)
        self->m_listener.position(self->m_watch->playedMs());
    return G_SOURCE_CONTINUE;
}

void RadioPipeline::note(PipelineNote kind, const std::string &bytes, gint64 value)
{
    switch (kind) {
    case PipelineNote::Title:
        if (m_listener.title)
            m_listener.title(bytes);
        break;
    case PipelineNote::Opened:
        if (!m_opened) {
            m_opened = true;
            if (m_listener.opened)
                m_listener.opened();
        }
        break;
    case PipelineNote::Playlist:
        m_over = true;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (m_listener.playlist)
            m_listener.playlist(bytes);
        break;
    case PipelineNote::Page:
        finish(m_opened ? End::Eof : End::Unreachable);
        break;
    case PipelineNote::Unplayable:
        finish(m_opened ? End::Eof : End::Unplayable);
        break;
    case PipelineNote::WindowsMedia:
        restartViaFfmpeg();
        break;
    case PipelineNote::Underrun:
        if (m_watch)
            m_watch->underran();
        break;
    case PipelineNote::Volume:
        if (m_listener.volume)
            m_listener.volume(double(value) / 1e6);
        break;
    }
}

void RadioPipeline::error(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    g_message("%s: %s (%s)", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), error ? error->message : "?",
              debug ? debug : "");
    const bool output = m_out && m_out->isOutput(GST_MESSAGE_SRC(message));
    // Nothing here decodes what the stream holds (an empty body is no such
    // case: it may fill next time).
    const bool decoding = error
        && ((error->domain == GST_STREAM_ERROR
             && (error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND || error->code == GST_STREAM_ERROR_DECODE
                 || error->code == GST_STREAM_ERROR_WRONG_TYPE))
            || (error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN));
    g_clear_error(&error);
    g_free(debug);
    if (output)
        finish(End::NoOutput);
    else if (m_opened)
        finish(End::Eof);
    else
        finish(decoding ? End::Unplayable : End::Unreachable);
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
        PipelineNote note;
        std::string bytes;
        gint64 value = 0;
        if (readNote(message, note, bytes, value))
            self->note(note, bytes, value);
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
            if (now == GST_STATE_PLAYING && self->m_watch && self->m_watch->reachedPlaying()) {
                if (!self->m_positionTimer)
                    self->m_positionTimer = g_timeout_add(1000, &RadioPipeline::onPositionTick, self);
                if (self->m_listener.playing)
                    self->m_listener.playing();
            }
        }
        break;
    case GST_MESSAGE_EOS:
        self->finish(self->m_opened ? End::Eof : End::Unreachable);
        break;
    case GST_MESSAGE_ERROR:
        self->error(message);
        break;
    default:
        break;
    }
    return TRUE;
}
