#pragma once
// The line protocol between the player and its sound engine, written once:
// the engine, the player's EngineProcess and StreamPlayer all read and write
// it through this header. One line per command on the engine's standard
// input, one line per event on its standard output; a command is at most
// MaxCommandBytes, an event MaxEventBytes, and a line that is longer,
// malformed or unknown is dropped whole (the reader then waits for the next
// newline).
//
//   open ID URL        play URL (any stream before it ends); ID tags its events
//   volume N           0..100, the knob's position
//   stop               end the stream
//   title TEXT         the name the sound server shows for the stream (UTF-8)
//
//   ready                    plugins loaded, commands are taken
//   ID opened                the format is known, sound is being decoded
//   ID playing               sound goes to the output (again, after a refill)
//   ID buffering PERCENT     paused while the buffer refills
//   ID title BASE64          the station's title, as its bytes came
//   ID playlist BASE64       the address is a playlist; the stream is over
//   ID position MS           sound handed to the output so far, once a second
//                            while playing: the player's sign that it moves
//   ID volume N              the stream's volume was set elsewhere (the
//                            desktop's mixer), on the knob's scale
//   ID ended KIND [STATUS [RETRY_AFTER_S]]
//                            over; KIND is eof|unreachable|unplayable|nooutput|busy,
//                            STATUS the HTTP status when the server answered
//                            with one, RETRY_AFTER_S the wait its Retry-After named
//
// Plain C++ with no library beyond the standard one: the engine links no Qt.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engineprotocol {

// No command is longer (an address); no event either (a playlist of at most
// MaxPlaylistBytes, in base64).
inline constexpr std::size_t MaxCommandBytes = 64 * 1024;
inline constexpr std::size_t MaxPlaylistBytes = 256 * 1024;
inline constexpr std::size_t MaxEventBytes = 512 * 1024;

enum class Command { Open, Volume, Stop, Title };

enum class Event { Ready, Opened, Playing, Buffering, Title, Playlist, Position, Volume, Ended };

// How a stream ended.
enum class End {
    Eof,         // it played, and the connection ended
    Unreachable, // it could not be opened (refused, an error page, a timeout)
    Unplayable,  // it holds nothing that plays here
    NoOutput,    // no sound output could be opened
    Busy,        // the server is busy (503, 429): ask again after its Retry-After
};

struct CommandLine {
    Command command = Command::Stop;
    std::uint64_t id = 0;  // open
    long value = 0;        // volume
    std::string text;      // open: the URL; title: the text
};

struct EventLine {
    std::uint64_t id = 0;  // 0: of no stream (ready)
    Event event = Event::Ready;
    long value = 0;        // buffering, position, volume; ended: the HTTP status or 0
    End end = End::Eof;    // ended
    long retryAfterS = -1; // ended: the server's Retry-After, -1 without one
    std::string bytes;     // title, playlist: the bytes themselves (not base64)
};

std::string format(const CommandLine &line);
std::optional<CommandLine> parseCommand(std::string_view line);
std::string format(const EventLine &line);
std::optional<EventLine> parseEvent(std::string_view line);

const char *endName(End end);
std::optional<End> parseEnd(std::string_view name);

// A volume on the knob's scale (0..100) as the linear gain it is played
// with, and back: the knob's scale is cubic, as listeners know it (50 is
// about -18 dB) and as the sound server's own percentages are.
double gainOf(long volume);
long volumeOfGain(double gain);

} // namespace engineprotocol
