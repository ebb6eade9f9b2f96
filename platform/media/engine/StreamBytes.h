#pragma once
// What the engine makes of the first bytes and the in-band metadata of an
// address it opened, with nothing but the standard library: the same code
// runs in the engine's helper program and in the tests.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace streambytes {

// What an address answered with, told from the first bytes of its body.
enum class Kind {
    Media,    // sound (or something the decoders will judge)
    Playlist, // a list of addresses (.m3u, .pls): read above the engine
    Hls,      // an HTTP live stream's playlist (#EXT-X- tags): played here
};

// Judged from the start of the body (at least the first few bytes): a
// playlist starts with "#EXTM3U", "[playlist]" or an address line; an m3u
// with "#EXT-X-" tags is HLS.
Kind classify(const std::string &start);

// Shoutcast/Icecast in-band metadata: after every `interval` bytes of sound
// comes one length byte n and 16 * n bytes of text such as
// "StreamTitle='...';StreamUrl='...';". The reader takes the body as it
// comes, in pieces cut anywhere, and separates the sound from the titles.
class IcyReader {
public:
    explicit IcyReader(std::size_t interval) : m_interval(interval), m_left(interval) {}

    // Appends the sound in data to `sound` and each StreamTitle it completes
    // to `titles`, as the raw bytes the station sent.
    void feed(const std::uint8_t *data, std::size_t size, std::string &sound, std::vector<std::string> &titles);

private:
    std::size_t m_interval;
    std::size_t m_left;          // sound bytes before the next length byte
    std::size_t m_metaLeft = 0;  // metadata bytes still to come
    bool m_inMeta = false;
    std::string m_meta;
};

// The StreamTitle of one metadata block, if it names one: the bytes between
// "StreamTitle='" and the "';" that ends the field (or the block's end).
bool streamTitle(const std::string &block, std::string &title);

// The digital silence in front of a stream's first sound, dropped once: the
// MP3 decoder gives ~40 ms of it for the first frame of a stream joined
// mid-way, which would otherwise sit in front of the sound at every start,
// and an encoder's first frames (a station's stream from its start) give
// ~9 ms of priming at -80 dBFS and below. Silence here is what nobody hears:
// 16-bit samples of at most QuietSample either way (3 steps, -80 dBFS). A station that sends nothing but silence still
// starts: past MaxNs of dropped sound the rest plays as it comes.
class SilenceTrim {
public:
    static constexpr std::uint64_t MaxNs = 2'000'000'000;
    static constexpr int QuietSample = 3;

    // What to do with one block of decoded sound.
    struct Cut {
        bool dropAll = false;          // the whole block is silence: drop it
        std::size_t silentFrames = 0;  // else: frames of silence to cut from its front
        std::uint64_t silentNs = 0;    // how long those frames are
    };

    // The next block: `count` interleaved 16-bit samples of `channels` at
    // `rate`. Once a block held sound (or the limit was reached), every
    // later one passes whole.
    Cut next(const std::int16_t *samples, std::size_t count, int channels, int rate);
    // Gives up: the sound's format is not one this can judge.
    void stop() { m_trimming = false; }
    bool trimming() const { return m_trimming; }
    // Sound dropped so far: what follows plays that much earlier.
    std::uint64_t trimmedNs() const { return m_trimmedNs; }

private:
    bool m_trimming = true;
    std::uint64_t m_trimmedNs = 0;
};

// A Retry-After header's value as seconds from `now`: either a number of
// seconds or an HTTP date (IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT"); a
// date already past is 0. -1 for a value that is neither.
long long retryAfterSeconds(const std::string &value, std::time_t now);

} // namespace streambytes
