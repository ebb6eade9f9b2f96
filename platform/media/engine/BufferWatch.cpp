#include "platform/media/engine/BufferWatch.h"

#include "platform/media/engine/PipelineNote.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <utility>

namespace {
// How long after the queue ran empty the stream is judged (see
// onStarveCheck): longer than the output's own buffer.
constexpr guint64 kStarveCheckNs = 500 * GST_MSECOND;
}

BufferWatch::BufferWatch(GstElement *pipeline, GstElement *queue, GstPad *sound, std::function<void(int)> onBuffering)
    : m_pipeline(pipeline)
    , m_queue(queue)
    , m_onBuffering(std::move(onBuffering))
{
    g_object_set(queue, "max-size-time", guint64(BufferNs), "max-size-bytes", 0u, "max-size-buffers", 0u, nullptr);
    g_signal_connect(queue, "underrun", G_CALLBACK(&BufferWatch::onUnderrun), this);
    GstPad *in = gst_element_get_static_pad(queue, "sink");
    gst_pad_add_probe(in, GstPadProbeType(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_BUFFER),
                      &BufferWatch::onQueueIn, this, nullptr);
    gst_object_unref(in);
    gst_pad_add_probe(sound, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      &BufferWatch::onSound, this, nullptr);
}

BufferWatch::~BufferWatch()
{
    stop();
}

void BufferWatch::stop()
{
    m_over = true;
    if (m_refillTimer)
        g_source_remove(std::exchange(m_refillTimer, 0));
    if (m_starveTimer)
        g_source_remove(std::exchange(m_starveTimer, 0));
}

bool BufferWatch::reachedPlaying()
{
    if (m_over || (m_playing && !m_buffering))
        return false;
    m_playing = true;
    m_buffering = false;
    return true;
}

void BufferWatch::setName(const std::string &name)
{
    const std::lock_guard lock(m_nameMutex);
    m_name = name;
    m_nameDue = true;
}

// On the queue's thread: the decoded sound ran out before the output did.
void BufferWatch::onUnderrun(GstElement *, gpointer data)
{
    auto *self = static_cast<BufferWatch *>(data);
    if (!self->m_sourceEnded)
        postNote(self->m_pipeline, PipelineNote::Underrun);
}

void BufferWatch::underran()
{
    if (m_playing && !m_buffering && !m_sourceEnded && !m_starveTimer && !m_over) {
        m_inflowAtUnderrun = m_inflowNs;
        m_starveTimer = g_timeout_add(guint(kStarveCheckNs / GST_MSECOND), &BufferWatch::onStarveCheck, this);
    }
}

GstPadProbeReturn BufferWatch::onQueueIn(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    auto *self = static_cast<BufferWatch *>(data);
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
gboolean BufferWatch::onStarveCheck(gpointer data)
{
    auto *self = static_cast<BufferWatch *>(data);
    self->m_starveTimer = 0;
    const guint64 came = self->m_inflowNs - self->m_inflowAtUnderrun;
    if (self->m_over || !self->m_playing || self->m_buffering || self->m_sourceEnded || came >= kStarveCheckNs / 2)
        return G_SOURCE_REMOVE;
    self->m_buffering = true;
    self->m_percent = -1;
    gst_element_set_state(self->m_pipeline, GST_STATE_PAUSED);
    onRefill(self);
    self->m_refillTimer = g_timeout_add(200, &BufferWatch::onRefill, self);
    return G_SOURCE_REMOVE;
}

// While paused for a refill: how full the buffer is, until it is full.
gboolean BufferWatch::onRefill(gpointer data)
{
    auto *self = static_cast<BufferWatch *>(data);
    guint64 level = 0;
    g_object_get(self->m_queue, "current-level-time", &level, nullptr);
    if (level >= BufferNs * 95 / 100 || self->m_sourceEnded) {
        self->m_refillTimer = 0;
        gst_element_set_state(self->m_pipeline, GST_STATE_PLAYING);
        return G_SOURCE_REMOVE;
    }
    const int percent = int(std::min<guint64>(99, level * 100 / BufferNs));
    if (percent != self->m_percent) {
        self->m_percent = percent;
        if (self->m_onBuffering)
            self->m_onBuffering(percent);
    }
    return G_SOURCE_CONTINUE;
}

// On the tail's thread: the sound on its way to the output.
GstPadProbeReturn BufferWatch::onSound(GstPad *pad, GstPadProbeInfo *info, gpointer data)
{
    auto *self = static_cast<BufferWatch *>(data);
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        // The output names the stream after the title it is given: ours,
        // not the tags of the stream.
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_TAG && !self->m_pushingName)
            return GST_PAD_PROBE_DROP;
        return GST_PAD_PROBE_OK;
    }
    if (self->m_nameDue.exchange(false)) {
        std::string name;
        {
            const std::lock_guard lock(self->m_nameMutex);
            name = self->m_name;
        }
        GstTagList *tags = gst_tag_list_new(GST_TAG_TITLE, name.c_str(), nullptr);
        gst_tag_list_set_scope(tags, GST_TAG_SCOPE_STREAM);
        self->m_pushingName = true;
        gst_pad_push_event(pad, gst_event_new_tag(tags));
        self->m_pushingName = false;
    }
    const GstPadProbeReturn result = self->trim(pad, info);
    if (result == GST_PAD_PROBE_OK) {
        const GstClockTime duration = GST_BUFFER_DURATION(GST_PAD_PROBE_INFO_BUFFER(info));
        if (GST_CLOCK_TIME_IS_VALID(duration))
            self->m_outNs += duration;
    }
    return result;
}

// Drops the digital silence in front of a stream's first sound, once, and
// moves what follows forward so that it plays at once.
GstPadProbeReturn BufferWatch::trim(GstPad *pad, GstPadProbeInfo *info)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (m_firstPts < 0 && GST_CLOCK_TIME_IS_VALID(pts))
        m_firstPts = gint64(pts);
    if (m_trim.trimming()) {
        GstCaps *caps = gst_pad_get_current_caps(pad);
        GstAudioInfo audio;
        const bool known = caps && gst_audio_info_from_caps(&audio, caps);
        if (caps)
            gst_caps_unref(caps);
        if (!known) {
            m_trim.stop();
        } else {
            GstMapInfo map;
            gst_buffer_map(buffer, &map, GST_MAP_READ);
            const streambytes::SilenceTrim::Cut cut = m_trim.next(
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
    const guint64 trimmedNs = m_trim.trimmedNs();
    if (trimmedNs > 0 && GST_CLOCK_TIME_IS_VALID(GST_BUFFER_PTS(buffer))) {
        buffer = gst_buffer_make_writable(buffer);
        GST_BUFFER_PTS(buffer) = std::max<gint64>(m_firstPts, gint64(GST_BUFFER_PTS(buffer) - trimmedNs));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
    }
    return GST_PAD_PROBE_OK;
}
