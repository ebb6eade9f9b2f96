// The FFmpeg feed (see FfmpegFeed.h): opens an address of a scheme GStreamer
// has no source for here, decodes its sound, and pushes it, as 16-bit PCM, into
// the engine's appsrc. One connection per attempt: FFmpeg's own reconnecting
// is left off, the player's back-off decides when to ask again.
#include "platform/media/engine/FfmpegFeed.h"

#include <gst/app/gstappsrc.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <atomic>
#include <thread>

namespace {

// Only network protocols, also for whatever a server redirects to.
constexpr const char *kProtocols = "mmsh,mmst,http,https,tcp,tls,rtsp,rtp,udp,rtmp,rtmps,rtmpt";

// One attempt at one address, run from opening to cleanup on its own thread. The owner's side only
// sets m_cancelled, which run() and FFmpeg's interrupt callback poll; events go out through
// m_listener on the feed's thread.
class Feed final : public FfmpegFeed {
public:
    Feed(const char *url, GstElement *appsrc, Listener listener)
        : m_url(url)
        , m_appsrc(GST_APP_SRC(gst_object_ref(appsrc)))
        , m_listener(std::move(listener))
    {
        // FFmpeg names mms over HTTP mmsh; a plain mms address is tried as that.
        if (m_url.rfind("mms://", 0) == 0)
            m_url.replace(0, 3, "mmsh");
    }
    // The flag wakes FFmpeg's reads, not a push blocked in a full appsrc; that one returns when
    // the pipeline goes to NULL, so the owner must do this before deleting the feed. The reference
    // to the appsrc is held until the thread has been joined.
    ~Feed() override
    {
        cancel();
        if (m_thread.joinable())
            m_thread.join();
        gst_object_unref(m_appsrc);
    }
    // Call it once at most: assigning over a thread that is still joinable terminates the process.
    void start() override { m_thread = std::thread([this] { run(); }); }
    void cancel() override { m_cancelled = true; }

private:
    static int interrupted(void *self) { return static_cast<Feed *>(self)->m_cancelled ? 1 : 0; }
    void run();
    bool push(const uint8_t *data, int bytes, GstClockTime pts, GstClockTime duration);

    std::string m_url;
    GstAppSrc *m_appsrc;
    Listener m_listener;
    std::thread m_thread;
    std::atomic<bool> m_cancelled{false};
};

// The bytes are copied because run() reuses its PCM buffer for the next frame. The push takes
// ownership of the GstBuffer even when it fails.
bool Feed::push(const uint8_t *data, int bytes, GstClockTime pts, GstClockTime duration)
{
    GstBuffer *buffer = gst_buffer_new_memdup(data, gsize(bytes));
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = duration;
    // Blocks while the tail holds enough; returns at once when the stream ends.
    return gst_app_src_push_buffer(m_appsrc, buffer) == GST_FLOW_OK;
}

void Feed::run()
{
    // Allocated by hand so that the interrupt callback is in place while the address is being
    // opened, when a cancel may already come.
    AVFormatContext *format = avformat_alloc_context();
    format->interrupt_callback = {&Feed::interrupted, this};
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    // In microseconds: 10 seconds.
    av_dict_set(&options, "rw_timeout", "10000000", 0); // a station that stops sending
    av_dict_set(&options, "reconnect", "0", 0);
    AVCodecContext *codec = nullptr;
    SwrContext *resampler = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    uint8_t *pcm = nullptr;
    int pcmBytes = 0;
    bool opened = false;
    guint64 samples = 0;
    int stream = -1;
    const int opening = avformat_open_input(&format, m_url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opening < 0) {
        // FFmpeg has already freed the context when opening fails.
        format = nullptr;
        m_listener(Event::Unreachable);
        goto done;
    }
    format->max_analyze_duration = AV_TIME_BASE / 2;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        m_listener(Event::Unreachable);
        goto done;
    }
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    {
        // Without an audio stream the index is negative, so decoder and codec stay null and the
        // check below stops before it indexes the streams.
        const AVCodec *decoder = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0
            || avcodec_open2(codec, decoder, nullptr) < 0) {
            m_listener(Event::Unplayable);
            goto done;
        }
    }
    {
        // Mono stays mono and anything wider is mixed down to stereo: 6 channels give 2, an unset
        // count of 0 gives 1.
        const int channels = std::min(2, std::max(1, codec->ch_layout.nb_channels));
        AVChannelLayout layout;
        av_channel_layout_default(&layout, channels);
        if (swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_S16, codec->sample_rate, &codec->ch_layout,
                                codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0
            || swr_init(resampler) < 0 || codec->sample_rate <= 0) {
            m_listener(Event::Unplayable);
            goto done;
        }
        GstCaps *caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                            "interleaved", "rate", G_TYPE_INT, codec->sample_rate, "channels",
                                            G_TYPE_INT, channels, nullptr);
        // One second of sound may wait in the appsrc, 192000 bytes for 48000 Hz stereo; then
        // "block" holds the push, which paces the reading to the playback.
        g_object_set(m_appsrc, "caps", caps, "format", GST_FORMAT_TIME, "block", TRUE, "max-bytes",
                     guint64(codec->sample_rate * channels * 2), nullptr);
        gst_caps_unref(caps);
        pcmBytes = 0;
        while (!m_cancelled && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) {
                // One packet may give no frame or several, so the decoder is emptied before the
                // next packet is sent.
                while (avcodec_receive_frame(codec, frame) >= 0) {
                    if (!opened) {
                        opened = true;
                        m_listener(Event::Opened);
                    }
                    // An upper bound in samples per channel, not the count that will come out. The
                    // buffer only grows: a room of 1024 in stereo needs 4096 bytes.
                    const int room = swr_get_out_samples(resampler, frame->nb_samples);
                    if (room * channels * 2 > pcmBytes) {
                        av_free(pcm);
                        pcmBytes = room * channels * 2;
                        pcm = static_cast<uint8_t *>(av_malloc(size_t(pcmBytes)));
                    }
                    uint8_t *out[] = {pcm};
                    const int made = swr_convert(resampler, out, room, const_cast<const uint8_t **>(frame->extended_data),
                                                 frame->nb_samples);
                    if (made > 0) {
                        // Times come from the count of samples made, not from the station's
                        // stamps, so they start at 0 and have no gaps. Taking both ends from the
                        // total keeps rounding from adding up: at 44100 Hz, 1024 samples end at
                        // 23219954 ns and the next 1024 at 46439909 ns.
                        const GstClockTime pts = gst_util_uint64_scale(samples, GST_SECOND, guint64(codec->sample_rate));
                        samples += guint64(made);
                        const GstClockTime end = gst_util_uint64_scale(samples, GST_SECOND, guint64(codec->sample_rate));
                        // A refused push means the tail has stopped; setting the flag ends the
                        // read loop and also keeps the event and the end of stream below from
                        // being sent.
                        if (!push(pcm, made * channels * 2, pts, end - pts))
                            m_cancelled = true;
                    }
                }
            }
            av_packet_unref(packet);
        }
    }
    if (!opened && !m_cancelled)
        m_listener(Event::Unreachable); // opened, and not a sound came
done:
    // After a failure the event was posted before this, so RadioPipeline judges the stream by the
    // event and ignores the end that follows.
    if (!m_cancelled)
        gst_app_src_end_of_stream(m_appsrc);
    // Reached from each stage of the opening, so what was not yet made is still null here, which
    // these calls accept.
    av_free(pcm);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

} // namespace

extern "C" FfmpegFeed *lumo_make_ffmpeg_feed(const char *url, GstElement *appsrc, FfmpegFeed::Listener *listener)
{
    av_log_set_level(AV_LOG_ERROR);
    // The listener is copied, since the pointer leads to a parameter of FfmpegFeed::create that is
    // gone once it returns. The caller owns the feed and deletes it.
    return new Feed(url, appsrc, *listener);
}
