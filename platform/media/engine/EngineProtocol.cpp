/*
 * Turns the player's commands and the engine's events into single text lines and back, so that
 * both processes share one grammar: words parted by one space, with free text or base64 at the
 * end. Each format() looks its word up in a table by value, and the matching parser looks the
 * value up in the same table by word. The parsers peel words off the front of a line and answer
 * nullopt for a line that breaks the grammar, so a caller acts on a whole message or on none.
 * Nothing here keeps state between calls. The two volume functions at the end convert between the
 * 0 to 100 scale of the lines and the gain applied to the sound.
 */
#include "platform/media/engine/EngineProtocol.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace engineprotocol {

namespace {

// One table row. The text views a string literal, so it stays valid for the whole run and has a
// NUL behind it, which endName() relies on.
struct Name {
    std::string_view text;
    int value;
};

constexpr std::array kCommands{
    Name{"open", int(Command::Open)}, Name{"volume", int(Command::Volume)},
    Name{"stop", int(Command::Stop)}, Name{"title", int(Command::Title)},
};

constexpr std::array kEvents{
    Name{"ready", int(Event::Ready)},       Name{"opened", int(Event::Opened)},
    Name{"playing", int(Event::Playing)},   Name{"buffering", int(Event::Buffering)},
    Name{"title", int(Event::Title)},       Name{"playlist", int(Event::Playlist)},
    Name{"position", int(Event::Position)}, Name{"volume", int(Event::Volume)},
    Name{"ended", int(Event::Ended)},
};

// Every End needs a row here: for a value without one, nameOf() gives a view whose data() is null,
// and format() would build a std::string from that null pointer.
constexpr std::array kEnds{
    Name{"eof", int(End::Eof)},           Name{"unreachable", int(End::Unreachable)},
    Name{"unplayable", int(End::Unplayable)}, Name{"nooutput", int(End::NoOutput)},
    Name{"busy", int(End::Busy)},
};

template <std::size_t N>
std::string_view nameOf(const std::array<Name, N> &table, int value)
{
    for (const Name &name : table) {
        if (name.value == value)
            return name.text;
    }
    return {};
}

template <std::size_t N>
std::optional<int> valueOf(const std::array<Name, N> &table, std::string_view text)
{
    for (const Name &name : table) {
        if (name.text == text)
            return name.value;
    }
    return std::nullopt;
}

// The next word of `rest` (up to a space or the end), taken off it.
std::string_view word(std::string_view &rest)
{
    // Without a space the whole rest is the word and nothing remains. Two spaces in a row yield an
    // empty word, which neither number() nor the tables accept, so fields must be parted by
    // exactly one.
    const std::size_t space = rest.find(' ');
    const std::string_view head = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return head;
}

// A whole decimal number, nothing before or after it.
template <typename T>
std::optional<T> number(std::string_view text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no blanks and takes no plus sign; the end check refuses "12x", and a number
    // too large for T comes back as an error, not as a wrapped value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool clean(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(std::string_view bytes)
{
    std::string out;
    // Four characters for every three bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        // The cast to an unsigned byte matters: a char of 0x80 or more may be negative, and its
        // sign bits would overwrite the bytes already gathered in v.
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (k < n ? std::uint8_t(bytes[i + k]) : 0);
        // n bytes fill n + 1 digits and the rest is padding: the single byte 0x41 makes v =
        // 0x410000, whose digits 16 and 16 give "QQ==".
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::optional<std::string> unbase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            std::size_t digit = 0;
            // Padding counts only as the third or fourth character of the last group. Elsewhere
            // '=' is not in the alphabet and fails, and so does a digit after padding, as in
            // "QQ=A".
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
            } else if (pad > 0 || (digit = kAlphabet.find(c)) == std::string_view::npos) {
                return std::nullopt;
            }
            // A pad shifts in as zero, so the bytes keep their places at the top of the 24 bits
            // and the loop below takes 3 - pad of them: one from "QQ==".
            v = v << 6 | std::uint32_t(digit);
        }
        for (int k = 0; k < 3 - pad; ++k)
            out += char((v >> (16 - 8 * k)) & 0xFF);
    }
    return out;
}

} // namespace

// The text of an open or title command goes out unescaped, so it must hold no line break, carriage
// return or NUL, which parseCommand() refuses.
std::string format(const CommandLine &line)
{
    std::string out(nameOf(kCommands, int(line.command)));
    switch (line.command) {
    case Command::Open:
        out += ' ' + std::to_string(line.id) + ' ' + line.text;
        break;
    case Command::Volume:
        out += ' ' + std::to_string(std::clamp(line.value, 0L, 100L));
        break;
    case Command::Title:
        out += ' ' + line.text;
        break;
    case Command::Stop:
        break;
    }
    return out;
}

std::optional<CommandLine> parseCommand(std::string_view text)
{
    if (text.size() > MaxCommandBytes || !clean(text))
        return std::nullopt;
    std::string_view rest = text;
    const std::optional<int> command = valueOf(kCommands, word(rest));
    if (!command)
        return std::nullopt;
    CommandLine line;
    line.command = Command(*command);
    switch (line.command) {
    case Command::Open: {
        const std::optional<std::uint64_t> id = number<std::uint64_t>(word(rest));
        // The address is all that follows the id, spaces included. Id 0 is refused here and in
        // parseEvent().
        if (!id || *id == 0 || rest.empty())
            return std::nullopt;
        line.id = *id;
        line.text = rest;
        break;
    }
    case Command::Volume: {
        const std::optional<long> value = number<long>(rest);
        if (!value)
            return std::nullopt;
        // A number out of range is pulled to the nearest end (250 becomes 100), while text that is
        // no number voids the command.
        line.value = std::clamp(*value, 0L, 100L);
        break;
    }
    case Command::Title:
        line.text = rest;
        break;
    case Command::Stop:
        if (!rest.empty())
            return std::nullopt;
        break;
    }
    return line;
}

std::string format(const EventLine &line)
{
    const std::string_view verb = nameOf(kEvents, int(line.event));
    // The one event without an id: it speaks for the engine as a whole, not for a stream.
    if (line.event == Event::Ready)
        return std::string(verb);
    std::string out = std::to_string(line.id) + ' ' + std::string(verb);
    switch (line.event) {
    case Event::Buffering:
    case Event::Position:
    case Event::Volume:
        out += ' ' + std::to_string(line.value);
        break;
    case Event::Title:
    case Event::Playlist:
        // A station's bytes may contain line breaks or be in any charset; as base64 they cannot
        // break the line or fail clean().
        out += ' ' + base64(line.bytes);
        break;
    case Event::Ended:
        out += ' ' + std::string(endName(line.end));
        // The fields are told apart by position alone, so a wait forces the status out even when
        // it is 0: "7 ended unreachable 0 30". A negative retryAfterS means no wait and is left
        // out.
        if (line.value > 0 || line.retryAfterS >= 0)
            out += ' ' + std::to_string(line.value);
        if (line.retryAfterS >= 0)
            out += ' ' + std::to_string(line.retryAfterS);
        break;
    case Event::Ready:
    case Event::Opened:
    case Event::Playing:
        break;
    }
    return out;
}

std::optional<EventLine> parseEvent(std::string_view text)
{
    if (text.size() > MaxEventBytes || !clean(text))
        return std::nullopt;
    EventLine line;
    // The untouched EventLine is the answer, which needs Ready to be its default event; the engine
    // likewise greets with a default EventLine.
    if (text == "ready")
        return line;
    std::string_view rest = text;
    const std::optional<std::uint64_t> id = number<std::uint64_t>(word(rest));
    const std::optional<int> event = valueOf(kEvents, word(rest));
    if (!id || *id == 0 || !event || Event(*event) == Event::Ready)
        return std::nullopt;
    line.id = *id;
    line.event = Event(*event);
    switch (line.event) {
    case Event::Buffering:
    case Event::Volume: {
        const std::optional<long> value = number<long>(rest);
        if (!value)
            return std::nullopt;
        line.value = std::clamp(*value, 0L, 100L);
        break;
    }
    case Event::Position: {
        const std::optional<long> value = number<long>(rest);
        // Milliseconds played have no upper limit to clamp to, unlike the percentages above, and a
        // negative count voids the line.
        if (!value || *value < 0)
            return std::nullopt;
        line.value = *value;
        break;
    }
    case Event::Title:
    case Event::Playlist: {
        std::optional<std::string> bytes = unbase64(rest);
        if (!bytes)
            return std::nullopt;
        line.bytes = std::move(*bytes);
        break;
    }
    case Event::Ended: {
        const std::optional<End> end = parseEnd(word(rest));
        if (!end)
            return std::nullopt;
        line.end = *end;
        if (!rest.empty()) {
            const std::optional<long> status = number<long>(word(rest));
            if (!status || *status < 0 || *status > 999)
                return std::nullopt;
            line.value = *status;
        }
        if (!rest.empty()) {
            const std::optional<long> wait = number<long>(rest);
            if (!wait || *wait < 0)
                return std::nullopt;
            line.retryAfterS = *wait;
        }
        break;
    }
    case Event::Ready:
    case Event::Opened:
    case Event::Playing:
        if (!rest.empty())
            return std::nullopt;
        break;
    }
    return line;
}

const char *endName(End end)
{
    return nameOf(kEnds, int(end)).data(); // the table's literals end with their NUL
}

std::optional<End> parseEnd(std::string_view name)
{
    const std::optional<int> end = valueOf(kEnds, name);
    return end ? std::optional(End(*end)) : std::nullopt;
}

// A cubic curve: volume 50 becomes 0.5 cubed, a gain of 0.125.
double gainOf(long volume)
{
    const double v = double(std::clamp(volume, 0L, 100L)) / 100.0;
    return v * v * v;
}

long volumeOfGain(double gain)
{
    // The inverse of gainOf(): 0.125 has the cube root 0.5 and gives 50. Rounding, not truncating,
    // keeps a root just below a whole percent from losing one; gains above 1 read as 100.
    return std::clamp(std::lround(std::cbrt(std::max(gain, 0.0)) * 100.0), 0L, 100L);
}

} // namespace engineprotocol
