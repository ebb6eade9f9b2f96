#pragma once
// Streams of the schemes GStreamer has no source for here (mms, mmsh, mmst,
// rtsp, rtmp) and the formats it has no decoder for (WMA in ASF): FFmpeg
// reads and decodes them on a thread of its own and hands the sound to an
// appsrc, from where the engine's usual tail plays it.
//
// FFmpeg's libraries are many and bound at load: they live in a module of
// their own (liblumo_ffmpegfeed.so beside the engine's other plugins), loaded
// only by the engine process that plays such a stream.
#include <gst/gst.h>

#include <functional>
#include <string>

class FfmpegFeed {
public:
    enum class Event { Opened, Unreachable, Unplayable };
    using Listener = std::function<void(Event)>; // called on the feed's thread

    virtual ~FfmpegFeed() = default;
    virtual void start() = 0;
    // Ends the reading (a blocked read or push returns); safe from any thread.
    virtual void cancel() = 0;

    // The feed for `url` into `appsrc`, or nullptr when the module is missing.
    static FfmpegFeed *create(const std::string &url, GstElement *appsrc, Listener listener);
};

// What the module exports.
extern "C" FfmpegFeed *lumo_make_ffmpeg_feed(const char *url, GstElement *appsrc, FfmpegFeed::Listener *listener);
