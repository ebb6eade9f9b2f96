#pragma once
// The decoded sound on its way to the output: held in a queue of BufferNs
// ahead of the output; when the queue runs dry and the station has not kept
// up, the stream pauses and tells how full the buffer is until it is full
// again. It also drops the digital silence in front of the first sound,
// counts the sound handed to the output (the player's sign that it moves),
// and puts the stream's name in front of the output as its title.
#include "platform/media/engine/StreamBytes.h"

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class BufferWatch {
public:
    static constexpr guint64 BufferNs = 2 * GST_SECOND;

    // `queue` is the tail's first element, `sound` the pad the converted
    // sound leaves by; notes go to `pipeline`'s bus. onBuffering: the percent
    // of a refill, on the main loop.
    BufferWatch(GstElement *pipeline, GstElement *queue, GstPad *sound, std::function<void(int)> onBuffering);
    ~BufferWatch();
    BufferWatch(const BufferWatch &) = delete;
    BufferWatch &operator=(const BufferWatch &) = delete;

    // On the main loop. The pipeline reached PLAYING: true when that is news
    // for the player (the first time, or the end of a refill).
    bool reachedPlaying();
    // The queue ran dry (its note came).
    void underran();
    // The stream is over: no more timers.
    void stop();
    // Sound handed to the output so far.
    guint64 playedMs() const { return m_outNs / GST_MSECOND; }
    bool playing() const { return m_playing && !m_buffering; }
    // The name the output shows for the stream (set from any thread).
    void setName(const std::string &name);

private:
    static void onUnderrun(GstElement *queue, gpointer self);
    static GstPadProbeReturn onQueueIn(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static GstPadProbeReturn onSound(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static gboolean onStarveCheck(gpointer self);
    static gboolean onRefill(gpointer self);
    GstPadProbeReturn trim(GstPad *pad, GstPadProbeInfo *info);

    GstElement *m_pipeline;
    GstElement *m_queue;
    std::function<void(int)> m_onBuffering;

    // Main loop.
    bool m_playing = false;
    bool m_buffering = false;
    bool m_over = false;
    guint m_refillTimer = 0;
    guint m_starveTimer = 0;
    guint64 m_inflowAtUnderrun = 0;
    int m_percent = -1;

    // Streaming threads.
    std::atomic<guint64> m_inflowNs{0}; // sound that entered the queue so far
    std::atomic<guint64> m_outNs{0};    // sound that left for the output so far
    std::atomic<bool> m_sourceEnded{false};
    streambytes::SilenceTrim m_trim;    // the leading digital silence, dropped once
    gint64 m_firstPts = -1;
    std::mutex m_nameMutex;
    std::string m_name;
    std::atomic<bool> m_nameDue{false};
    bool m_pushingName = false;
};
