#pragma once
// What the pipeline's parts tell its conductor from GStreamer's threads: an
// application message on the pipeline's bus, which the conductor reads on
// the main loop. The kind travels as a number, typed on both ends.
#include <gst/gst.h>

#include <string>

enum class PipelineNote {
    Title,       // bytes: a station title as it came
    Opened,      // the sound is decoded and linked to the output
    Playlist,    // bytes: the body is a playlist (all of it, or as much as is read)
    Page,        // the body is a page or nothing: not the stream (yet)
    Unplayable,  // the body is sound nothing here decodes
    WindowsMedia, // the body is ASF: FFmpeg reads it
    Underrun,    // the decoded sound ran out before the output did
    Volume,      // value: the stream's volume on the server changed, gain × 1e6
};

void postNote(GstElement *pipeline, PipelineNote note, const std::string &bytes = {}, gint64 value = 0);
// The note a bus message carries, if it is one.
bool readNote(GstMessage *message, PipelineNote &note, std::string &bytes, gint64 &value);
