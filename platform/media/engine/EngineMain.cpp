// lumoplayer-engine: the player's sound, in a process of its own. GStreamer,
// its plugins and (for mms) FFmpeg live here for as long as the user listens;
// when the player stops, this process ends and all of it leaves memory.
//
//   lumoplayer-engine [--output auto|null|wav:PATH] [--player-pid PID]
//
// One line per command on standard input, one line per event on standard
// output (bytes from the station in base64); the end of the input ends it.
//
//   open ID URL      play URL (any stream before it ends); ID tags its events
//   volume N         0..100, the knob's position
//   stop             end the stream
//
//   ready                         plugins loaded, commands are taken
//   ID opened                     the format is known, sound is being decoded
//   ID playing                    sound goes to the output (again, after a refill)
//   ID buffering PERCENT          paused while the buffer refills
//   ID title BASE64               the station's title, as its bytes came
//   ID playlist BASE64            the address is a playlist; the stream is over
//   ID ended eof|unreachable|unplayable|nooutput [STATUS [SECONDS]]
//                                 STATUS: the HTTP status the server answered
//                                 with; SECONDS: its Retry-After
//
// --output: where the sound goes; without it, $LUMO_AUDIO_OUTPUT, else "auto"
// (PulseAudio, else ALSA). "null" keeps time without a device (tests, demo);
// "wav:PATH" writes 16-bit mono WAV (tests). Messages of the libraries go to
// standard error, which the player sends nowhere unless LUMO_DEBUG is set.
#include "platform/media/engine/RadioPipeline.h"

#include <glib-unix.h>
#include <gst/gst.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

GMainLoop *loop = nullptr;
std::string output = "auto";
std::unique_ptr<RadioPipeline> stream;
std::string input;
double gain = 1.0;

void say(const std::string &line)
{
    const std::string text = line + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) { // the player is gone
            g_main_loop_quit(loop);
            return;
        }
        done += std::size_t(n);
    }
}

std::string base64(const std::string &bytes)
{
    gchar *text = g_base64_encode(reinterpret_cast<const guchar *>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// The knob's scale is cubic, as listeners know it: 50 is about -18 dB, and
// an even turn of the knob sounds like an even step of loudness.
double gainOf(long volume)
{
    const double v = double(std::clamp(volume, 0L, 100L)) / 100.0;
    return v * v * v;
}

const char *endName(RadioPipeline::End end)
{
    switch (end) {
    case RadioPipeline::End::Eof: return "eof";
    case RadioPipeline::End::Unreachable: return "unreachable";
    case RadioPipeline::End::Unplayable: return "unplayable";
    case RadioPipeline::End::NoOutput: return "nooutput";
    }
    return "eof";
}

// What the stream's server answered, for the end line: " 503 20" (the
// status, then the Retry-After's seconds), " 404", or nothing.
std::string answerText()
{
    if (!stream || stream->httpStatus() <= 0)
        return {};
    std::string text = ' ' + std::to_string(stream->httpStatus());
    if (stream->retryAfterS() >= 0)
        text += ' ' + std::to_string(stream->retryAfterS());
    return text;
}

void open(const std::string &id, const std::string &url)
{
    stream.reset();
    RadioPipeline::Listener listener;
    const std::string tag = id + ' ';
    listener.opened = [tag] { say(tag + "opened"); };
    listener.playing = [tag] { say(tag + "playing"); };
    listener.buffering = [tag](int percent) { say(tag + "buffering " + std::to_string(percent)); };
    listener.title = [tag](const std::string &bytes) { say(tag + "title " + base64(bytes)); };
    listener.playlist = [tag](const std::string &bytes) { say(tag + "playlist " + base64(bytes)); };
    listener.ended = [tag](RadioPipeline::End end) { say(tag + "ended " + endName(end) + answerText()); };
    stream = std::make_unique<RadioPipeline>(url, output, gain, std::move(listener));
    stream->start();
}

void command(const std::string &line)
{
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (verb == "open") {
        const std::size_t at = rest.find(' ');
        if (at != std::string::npos && at > 0)
            open(rest.substr(0, at), rest.substr(at + 1));
    } else if (verb == "volume") {
        gain = gainOf(std::strtol(rest.c_str(), nullptr, 10));
        if (stream)
            stream->setGain(gain);
    } else if (verb == "stop") {
        stream.reset();
    }
}

gboolean onInput(gint fd, GIOCondition, gpointer)
{
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return G_SOURCE_CONTINUE;
    if (n <= 0) { // the player closed its end: done
        g_main_loop_quit(loop);
        return G_SOURCE_REMOVE;
    }
    input.append(buffer, std::size_t(n));
    std::size_t end;
    while ((end = input.find('\n')) != std::string::npos) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        command(line);
    }
    if (input.size() > 64 * 1024) // no command is that long
        input.clear();
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char **argv)
{
    // The engine ends with the player, however the player ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    long long playerPid = 0;
    if (const char *env = std::getenv("LUMO_AUDIO_OUTPUT"); env && *env)
        output = env;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--output") == 0)
            output = argv[i + 1];
        else if (std::strcmp(argv[i], "--player-pid") == 0)
            playerPid = std::atoll(argv[i + 1]);
    }
    if (playerPid ? ::getppid() != pid_t(playerPid) : ::getppid() == 1)
        return 1;
    std::signal(SIGPIPE, SIG_IGN);

    // No registry: the plugins are loaded by name as they are needed, so
    // neither a scan of all the system's plugins nor its cache is ever read.
    g_setenv("GST_REGISTRY_DISABLE", "yes", TRUE);
    // The streams go through the proxy the desktop's settings name: the HTTP
    // source asks GIO's resolver, which reads GNOME's settings in a GNOME
    // session and asks libproxy (KDE's settings, a PAC script) elsewhere; an
    // http_proxy variable still comes first. Its modules live here, in the
    // helper that runs only while a stream plays, never in the player.
    gst_init(nullptr, nullptr);
    loop = g_main_loop_new(nullptr, FALSE);
    RadioPipeline::loadBasePlugins(output);
    g_unix_fd_add(STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &onInput, nullptr);
    say("ready");
    // Until the first address comes: what its first sound would wait for.
    // An address that comes first is taken first (input goes before idle).
    g_idle_add([](gpointer) -> gboolean {
        if (!stream)
            RadioPipeline::prepare(output);
        return G_SOURCE_REMOVE;
    }, nullptr);
    g_main_loop_run(loop);
    stream.reset();
    RadioPipeline::releasePrepared();
    g_main_loop_unref(loop);
    return 0;
}
