#pragma once
// One stream address played with GStreamer, from a handful of plugins loaded
// by name (never the whole registry), to the sound output. The conductor:
// it builds the pipeline, makes the first decisions about what the address
// sends, and turns what its parts note on the bus into the stream's events.
//
//   souphttpsrc -> SourceProbe (ICY titles out, a playlist read whole)
//     -> typefind: a page, a playlist or Windows Media are not played here;
//        anything else goes to decodebin3, which builds the rest (demuxers,
//        tags, parsers, decoders) among the plugins loaded for that family
//     -> BufferWatch: queue -> audioconvert -> audioresample -> [leading
//        silence dropped] -> SoundOutput
//
// Addresses of other schemes (mms and the like), and Windows Media served
// over plain http, come in through an appsrc fed by FFmpeg (FfmpegFeed) into
// the same tail. Everything GStreamer does on its threads reaches the
// conductor on the GLib main loop, through the bus.
#include "platform/media/engine/EngineProtocol.h"

#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class BufferWatch;
enum class PipelineNote;
class FfmpegFeed;
class SoundOutput;
class SourceProbe;

class RadioPipeline {
public:
    using End = engineprotocol::End;
    struct Listener {
        std::function<void()> opened;                       // the format is known; decoding starts
        std::function<void(const std::string &)> playlist;  // the address is a playlist with this body
        std::function<void()> playing;                      // sound goes to the output
        std::function<void(int)> buffering;                 // paused while the buffer refills (percent)
        std::function<void(const std::string &)> title;     // a station title, raw bytes
        std::function<void(guint64)> position;              // ms of sound handed to the output, each second
        std::function<void(double)> volume;                 // the output's volume was changed elsewhere (gain)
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
    // The stream's name at the sound server.
    void setName(const std::string &name);

    // Loads the plugins every stream needs, so that the first open is quick.
    static bool loadBasePlugins(const std::string &output);
    // While the engine waits for its first address: the sound output opened
    // and what an MP3 station needs loaded (what most stations send), so
    // that neither stands between the station's first bytes and the first sound.
    static void prepare(const std::string &output);
    static void releasePrepared();

private:
    static gboolean onBusMessage(GstBus *bus, GstMessage *message, gpointer self);
    void readAnswer(const GstStructure *headers);
    static void onHaveType(GstElement *typefind, guint probability, GstCaps *caps, gpointer self);
    static void onDecodedPad(GstElement *decoder, GstPad *pad, gpointer self);
    static gboolean onPositionTick(gpointer self);

    void startHttp();
    void startFfmpeg();
    bool buildTail();
    void restartViaFfmpeg();
    void decide(GstPad *pad, GstCaps *caps);
    void note(PipelineNote kind, const std::string &bytes, gint64 value);
    void error(GstMessage *message);
    void finish(End end);
    void teardown();

    std::string m_url;
    std::string m_output;
    double m_gain;
    std::string m_name;
    Listener m_listener;
    GstElement *m_pipeline = nullptr;
    GstElement *m_tail = nullptr;     // the queue the decoded sound enters
    guint m_busWatch = 0;
    guint m_positionTimer = 0;
    FfmpegFeed *m_feed = nullptr;
    std::unique_ptr<SoundOutput> m_out;
    std::unique_ptr<BufferWatch> m_watch;
    std::unique_ptr<SourceProbe> m_probe;

    std::atomic<bool> m_tailTaken{false}; // one sound track per stream (set on decodebin3's thread)
    bool m_viaFfmpeg = false;         // FFmpeg reads this address
    bool m_opened = false;
    bool m_over = false;
    int m_httpStatus = 0;          // what the server answered, 0 before it did
    long long m_retryAfterS = -1;  // its Retry-After, -1 without one
};
