#pragma once
// One stream address played with GStreamer: an explicit pipeline built from
// what the address turns out to hold, from a handful of plugins loaded by
// name (never the whole registry), to the sound output.
//
//   souphttpsrc -> [ICY metadata out, playlist sniffed] -> typefind
//     -> hlsdemux / tsdemux / oggdemux / id3demux / wavparse (as found)
//     -> parser and decoder (MP3, AAC, Vorbis, Opus)
//     -> queue -> audioconvert -> audioresample -> [leading silence dropped]
//     -> volume -> output
//
// Addresses of other schemes (mms and the like), and Windows Media served
// over plain http, come in through an appsrc fed by FFmpeg (FfmpegFeed) into
// the same tail. Everything GStreamer does on
// its threads reaches the owner on the GLib main loop, through the bus.
#include "platform/media/engine/StreamBytes.h"

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

class FfmpegFeed;

class RadioPipeline {
public:
    enum class End { Eof, Unreachable, Unplayable, NoOutput };
    struct Listener {
        std::function<void()> opened;                       // the format is known; decoding starts
        std::function<void(const std::string &)> playlist;  // the address is a playlist with this body
        std::function<void()> playing;                      // sound goes to the output
        std::function<void(int)> buffering;                 // paused while the buffer refills (percent)
        std::function<void(const std::string &)> title;     // a station title, raw bytes
        std::function<void(End)> ended;                     // over; nothing follows
    };

    // output: "auto" (PulseAudio, else ALSA), "null", or "wav:PATH".
    RadioPipeline(const std::string &url, const std::string &output, double gain, Listener listener);
    ~RadioPipeline();
    RadioPipeline(const RadioPipeline &) = delete;
    RadioPipeline &operator=(const RadioPipeline &) = delete;

    void start();
    void setGain(double gain);
    // What the stream's HTTP server answered, once it has: its status (0
    // before an answer) and the seconds of its Retry-After (-1 without one).
    int httpStatus() const { return m_httpStatus; }
    long long retryAfterS() const { return m_retryAfterS; }

    // Loads the plugins every stream needs, so that the first open is quick.
    static bool loadBasePlugins(const std::string &output);
    // While the engine waits for its first address: the sound output opened
    // and the MP3 parser and decoder loaded (what most stations send), so that
    // neither stands between the station's first bytes and the first sound.
    static void prepare(const std::string &output);
    static void releasePrepared();

private:
    static gboolean onBusMessage(GstBus *bus, GstMessage *message, gpointer self);
    void readAnswer(const GstStructure *headers);
    static GstPadProbeReturn onSourceData(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static GstPadProbeReturn onSound(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static void onHaveType(GstElement *typefind, guint probability, GstCaps *caps, gpointer self);
    static void onPadAdded(GstElement *element, GstPad *pad, gpointer self);
    static void onUnderrun(GstElement *queue, gpointer self);
    static GstPadProbeReturn onTailEvent(GstPad *pad, GstPadProbeInfo *info, gpointer self);
    static gboolean onRefill(gpointer self);
    static gboolean onStarveCheck(gpointer self);

    bool buildTail();
    void restartViaFfmpeg();
    GstElement *makeOutput();
    void handlePad(GstPad *pad, GstCaps *caps, bool top);
    bool linkChain(GstPad *pad, std::initializer_list<const char *> factories, bool toTail);
    void post(const char *name, const std::string &bytes = {});
    void finish(End end);

    std::string m_url;
    std::string m_output;
    double m_gain;
    Listener m_listener;
    GstElement *m_pipeline = nullptr;
    GstElement *m_tail = nullptr;     // the queue the decoded sound enters
    GstElement *m_volume = nullptr;
    guint m_busWatch = 0;
    FfmpegFeed *m_feed = nullptr;

    // Streaming-thread state (the source's thread, then the tail's).
    std::optional<streambytes::IcyReader> m_icy; // the station sends titles in the sound
    int m_sniffed = 0;                // 0 not yet, 1 media, 2 playlist
    std::string m_playlist;
    bool m_tailTaken = false;         // one sound track per stream
    bool m_typefound = false;
    bool m_viaFfmpeg = false;         // FFmpeg reads this address
    streambytes::SilenceTrim m_trim;  // the leading digital silence, dropped once
    gint64 m_firstPts = -1;

    // Main-loop state.
    bool m_opened = false;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_over = false;
    guint m_refillTimer = 0;
    guint m_starveTimer = 0;
    guint64 m_inflowAtUnderrun = 0;
    std::atomic<guint64> m_inflowNs{0}; // sound that entered the queue so far
    int m_percent = -1;
    int m_httpStatus = 0;
    long long m_retryAfterS = -1;
    std::atomic<bool> m_sourceEnded{false};
};
