#include "platform/media/engine/SoundOutput.h"

#include "platform/media/engine/GstPlugins.h"

#include <gst/audio/audio.h>

#include <cmath>
#include <utility>

namespace {

// An output opened before the first address came (see prepare()).
GstElement *spareOutput = nullptr;

// What the desktop's mixer shows of the player.
constexpr const char *kApplicationName = "Lumo网络电台";
constexpr const char *kApplicationId = "org.lumo.Player";

bool isServerSink(GstElement *sink)
{
    return sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "stream-properties");
}

// The sound server's output (PulseAudio, else ALSA), opened: READY means the
// server or device is there. A quarter second of buffer at the server: the
// volume is heard within that quarter second. It is refilled in 10 ms
// periods (GStreamer's own): measured against 50 ms, the engine and the
// server together spent a third less of a core (0.9 % against 1.2 %).
GstElement *openOutputSink()
{
    for (const char *factory : {"pulsesink", "alsasink"}) {
        GstElement *sink = gstplugins::make(factory);
        if (!sink)
            continue;
        g_object_set(sink, "buffer-time", gint64(250000), "latency-time", gint64(10000), nullptr);
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "client-name"))
            g_object_set(sink, "client-name", kApplicationName, nullptr);
        if (isServerSink(sink)) {
            GstStructure *props = gst_structure_new("props", "media.role", G_TYPE_STRING, "music",
                                                    "application.name", G_TYPE_STRING, kApplicationName,
                                                    "application.id", G_TYPE_STRING, kApplicationId,
                                                    "application.icon_name", G_TYPE_STRING, kApplicationId, nullptr);
            g_object_set(sink, "stream-properties", props, nullptr);
            gst_structure_free(props);
        }
        if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
            return sink;
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
    }
    return nullptr;
}

GstElement *makeWavOutput(const std::string &path)
{
    // Tests look at the sound itself: 16-bit mono WAV, in real time.
    GstElement *bin = gst_bin_new("wav");
    GstElement *convert = gstplugins::make("audioconvert");
    GstElement *caps = gstplugins::make("capsfilter");
    GstElement *wav = gstplugins::make("wavenc");
    GstElement *file = gstplugins::make("filesink");
    if (!convert || !caps || !wav || !file) {
        for (GstElement *e : {convert, caps, wav, file, bin}) {
            if (e)
                gst_object_unref(e);
        }
        return nullptr;
    }
    GstCaps *mono = gst_caps_from_string("audio/x-raw,format=S16LE,channels=1");
    g_object_set(caps, "caps", mono, nullptr);
    gst_caps_unref(mono);
    g_object_set(file, "location", path.c_str(), "sync", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(bin), convert, caps, wav, file, nullptr);
    gst_element_link_many(convert, caps, wav, file, nullptr);
    GstPad *pad = gst_element_get_static_pad(convert, "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", pad));
    gst_object_unref(pad);
    return bin;
}

} // namespace

SoundOutput::SoundOutput(std::string output, std::function<void(double)> onVolume)
    : m_output(std::move(output))
    , m_onVolume(std::move(onVolume))
{
}

SoundOutput::~SoundOutput()
{
    if (m_sink && m_notify)
        g_signal_handler_disconnect(m_sink, m_notify);
    if (m_sink)
        gst_object_unref(m_sink);
    if (m_gainElement)
        gst_object_unref(m_gainElement);
}

void SoundOutput::prepare(const std::string &output)
{
    if (output == "auto" && !spareOutput)
        spareOutput = openOutputSink();
}

void SoundOutput::releasePrepared()
{
    if (spareOutput) {
        gst_element_set_state(spareOutput, GST_STATE_NULL);
        gst_object_unref(spareOutput);
        spareOutput = nullptr;
    }
}

GstElement *SoundOutput::make()
{
    GstElement *out = nullptr;
    if (m_output == "null") {
        out = gstplugins::make("fakesink");
        if (out)
            g_object_set(out, "sync", TRUE, nullptr);
    } else if (m_output.rfind("wav:", 0) == 0) {
        out = makeWavOutput(m_output.substr(4));
    } else {
        if (m_output == "auto" && spareOutput) {
            GstElement *spare = std::exchange(spareOutput, nullptr);
            // The sound server may have gone (or restarted) since: the name of
            // its device is its answer that the connection still holds.
            gchar *device = nullptr;
            if (g_object_class_find_property(G_OBJECT_GET_CLASS(spare), "device-name"))
                g_object_get(spare, "device-name", &device, nullptr);
            const bool alive = device != nullptr;
            g_free(device);
            if (alive) {
                out = spare;
            } else {
                gst_element_set_state(spare, GST_STATE_NULL);
                gst_object_unref(spare);
            }
        }
        if (!out)
            out = openOutputSink();
    }
    if (!out)
        return nullptr;
    if (isServerSink(out)) {
        // The knob is the stream's own volume on the server.
        m_sink = GST_ELEMENT(gst_object_ref(out));
        m_setGain = m_gain;
        g_object_set(m_sink, "volume", m_gain, nullptr);
        m_notify = g_signal_connect(m_sink, "notify::volume", G_CALLBACK(&SoundOutput::onVolumeNotify), this);
    } else {
        m_gainElement = gstplugins::make("volume");
        if (!m_gainElement) {
            gst_object_unref(out);
            return nullptr;
        }
        gst_object_ref(m_gainElement);
        g_object_set(m_gainElement, "volume", m_gain, nullptr);
    }
    return out;
}

bool SoundOutput::isOutput(GstObject *object) const
{
    return GST_IS_AUDIO_BASE_SINK(object);
}

void SoundOutput::setGain(double gain)
{
    m_gain = gain;
    if (m_sink) {
        m_setGain = gain;
        g_object_set(m_sink, "volume", gain, nullptr);
    }
    if (m_gainElement)
        g_object_set(m_gainElement, "volume", gain, nullptr);
}

// On the sound server's thread: the stream's volume changed, by this side
// or in the desktop's mixer.
void SoundOutput::onVolumeNotify(GObject *sink, GParamSpec *, gpointer data)
{
    auto *self = static_cast<SoundOutput *>(data);
    double gain = 0;
    g_object_get(sink, "volume", &gain, nullptr);
    if (std::abs(gain - self->m_setGain) < 1e-4 || !self->m_onVolume)
        return;
    self->m_onVolume(gain);
}
