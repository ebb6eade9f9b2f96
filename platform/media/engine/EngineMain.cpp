// lumoplayer-engine: the player's sound, in a process of its own. GStreamer,
// its plugins and (for mms) FFmpeg live here for as long as the user listens;
// when the player stops, this process ends and all of it leaves memory.
//
//   lumoplayer-engine [--output auto|null|wav:PATH] [--player-pid PID]
//
// One line per command on standard input, one line per event on standard
// output, as EngineProtocol.h writes them; the end of the input ends it.
//
// --output: where the sound goes; without it, $LUMO_AUDIO_OUTPUT, else "auto"
// (PulseAudio, else ALSA). "null" keeps time without a device (tests, demo);
// "wav:PATH" writes 16-bit mono WAV (tests). Messages of the libraries go to
// standard error, which the player sends nowhere unless LUMO_DEBUG is set.
#include "platform/media/engine/EngineProtocol.h"
#include "platform/media/engine/RadioPipeline.h"

#include <glib-unix.h>
#include <gst/gst.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

using engineprotocol::Command;
using engineprotocol::CommandLine;
using engineprotocol::Event;
using engineprotocol::EventLine;

GMainLoop *loop = nullptr;
std::string output = "auto";
std::unique_ptr<RadioPipeline> stream;
std::string input;
bool skipping = false; // within a line too long to be a command
double gain = 1.0;
std::string name;      // the stream's name at the sound server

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

void say(std::uint64_t id, Event event, const std::function<void(EventLine &)> &fill = {})
{
    EventLine line;
    line.id = id;
    line.event = event;
    if (fill)
        fill(line);
    say(engineprotocol::format(line));
}

void open(std::uint64_t id, const std::string &url)
{
    stream.reset();
    RadioPipeline::Listener listener;
    listener.opened = [id] { say(id, Event::Opened); };
    listener.playing = [id] { say(id, Event::Playing); };
    listener.buffering = [id](int percent) { say(id, Event::Buffering, [&](EventLine &l) { l.value = percent; }); };
    listener.title = [id](const std::string &bytes) { say(id, Event::Title, [&](EventLine &l) { l.bytes = bytes; }); };
    listener.playlist = [id](const std::string &bytes) {
        say(id, Event::Playlist, [&](EventLine &l) { l.bytes = bytes; });
    };
    listener.position = [id](guint64 ms) { say(id, Event::Position, [&](EventLine &l) { l.value = long(ms); }); };
    listener.volume = [id](double newGain) {
        gain = newGain;
        say(id, Event::Volume, [&](EventLine &l) { l.value = engineprotocol::volumeOfGain(newGain); });
    };
    listener.ended = [id](RadioPipeline::End end) {
        say(id, Event::Ended, [&](EventLine &l) {
            l.end = end;
            // What the server answered: its status and, for a server that
            // asks to be left alone for a while, its Retry-After.
            if (stream) {
                l.value = std::max(0, stream->httpStatus());
                l.retryAfterS = std::min<long long>(stream->retryAfterS(), 24 * 3600);
                if (end == RadioPipeline::End::Unreachable && (l.value == 503 || l.value == 429))
                    l.end = RadioPipeline::End::Busy;
            }
        });
    };
    stream = std::make_unique<RadioPipeline>(url, output, gain, std::move(listener));
    stream->setName(name);
    stream->start();
}

void command(const std::string &text)
{
    const std::optional<CommandLine> line = engineprotocol::parseCommand(text);
    if (!line)
        return; // not a command of ours: nothing is done
    switch (line->command) {
    case Command::Open:
        open(line->id, line->text);
        break;
    case Command::Volume:
        gain = engineprotocol::gainOf(line->value);
        if (stream)
            stream->setGain(gain);
        break;
    case Command::Stop:
        stream.reset();
        break;
    case Command::Title:
        name = line->text;
        if (stream)
            stream->setName(name);
        break;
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
        if (skipping) // the rest of a line too long to be a command
            skipping = false;
        else
            command(line);
    }
    if (input.size() > engineprotocol::MaxCommandBytes) { // no command is that long: its rest is dropped too
        input.clear();
        skipping = true;
    }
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
    say(engineprotocol::format(EventLine{}));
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
