#pragma once
// Where the engine's sound goes: the sound server's output (PulseAudio, else
// ALSA), a clock with no device ("null"), or a WAV file ("wav:PATH", tests).
//
// On the sound server the stream is the desktop's to see and to change: it
// carries the player's name, icon and role (music) and the channel as its
// name, and the knob is the stream's own volume there, so the mixer shows
// what the knob says; a change made in the mixer comes back (volumeChanged).
// Elsewhere the knob is a gain in front of the output.
//
// An output opened before the first address came (prepare()) is the spare:
// the first stream takes it if its server still answers.
#include <gst/gst.h>

#include <atomic>
#include <functional>
#include <string>

class SoundOutput {
public:
    // output: "auto", "null" or "wav:PATH". onVolume: the stream's volume was
    // changed by somebody else, as a gain; called on any thread.
    SoundOutput(std::string output, std::function<void(double)> onVolume);
    ~SoundOutput();
    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

    // The output's element (a sink or a bin), for the pipeline to own; nullptr
    // when none can be opened. Made once.
    GstElement *make();
    // The gain in front of the output, when the knob is not the stream's own
    // volume (a volume element the pipeline owns too); nullptr otherwise.
    GstElement *gainElement() const { return m_gainElement; }
    bool isOutput(GstObject *object) const;

    void setGain(double gain);

    static void prepare(const std::string &output);
    static void releasePrepared();

private:
    static void onVolumeNotify(GObject *sink, GParamSpec *, gpointer self);

    std::string m_output;
    std::function<void(double)> m_onVolume;
    GstElement *m_sink = nullptr;        // the server's sink, when the output is one
    GstElement *m_gainElement = nullptr;
    double m_gain = 1.0;
    std::atomic<double> m_setGain{-1.0}; // the gain this side set last on the server's stream
    gulong m_notify = 0;
};
