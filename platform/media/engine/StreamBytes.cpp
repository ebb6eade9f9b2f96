/*
 * Judges raw bytes and header text without any I/O. The body's kind and the Retry-After wait are
 * worked out from their arguments alone, while the ICY reader and the silence trimmer carry state
 * from call to call, so they need a stream's pieces in order and one object per stream. The reader
 * hands each finished metadata block to the title parser.
 */
#include "platform/media/engine/StreamBytes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace streambytes {

namespace {

bool startsWithNoCase(const std::string &text, std::size_t at, const char *word)
{
    const std::size_t n = std::strlen(word);
    // Checked first, so that the loop cannot index past the end of a short text.
    if (text.size() < at + n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

} // namespace

Kind classify(const std::string &start)
{
    std::size_t at = 0;
    if (start.compare(0, 3, "\xef\xbb\xbf") == 0)
        at = 3; // a byte-order mark before the text
    while (at < start.size() && std::isspace(static_cast<unsigned char>(start[at])))
        ++at;
    if (startsWithNoCase(start, at, "#EXTM3U"))
        return start.find("#EXT-X-", at) != std::string::npos ? Kind::Hls : Kind::Playlist;
    if (startsWithNoCase(start, at, "[playlist]"))
        return Kind::Playlist;
    // A bare list of addresses, as some stations serve their .m3u.
    for (const char *scheme : {"http://", "https://", "mms://", "mmsh://", "mmst://", "rtsp://", "rtmp://"}) {
        if (startsWithNoCase(start, at, scheme))
            return Kind::Playlist;
    }
    // Empty or all-blank input ends up here too.
    return Kind::Media;
}

void IcyReader::feed(const std::uint8_t *data, std::size_t size, std::string &sound, std::vector<std::string> &titles)
{
    // Without this, m_left would be 0 from the start and sound bytes would be taken for length
    // bytes.
    if (m_interval == 0) {
        sound.append(reinterpret_cast<const char *>(data), size);
        return;
    }
    std::size_t i = 0;
    while (i < size) {
        if (!m_inMeta) {
            const std::size_t n = std::min(m_left, size - i);
            sound.append(reinterpret_cast<const char *>(data + i), n);
            i += n;
            m_left -= n;
            // When a piece ends exactly on the last sound byte, m_left stays 0 and the next call
            // copies nothing before it reads the length byte.
            if (m_left == 0 && i < size) {
                // A length byte of 2 announces 32 bytes of text; the largest, 255, announces 4080.
                m_metaLeft = std::size_t(data[i++]) * 16;
                m_inMeta = true;
                m_meta.clear();
            }
        } else {
            const std::size_t n = std::min(m_metaLeft, size - i);
            m_meta.append(reinterpret_cast<const char *>(data + i), n);
            i += n;
            m_metaLeft -= n;
        }
        // Tested after both branches, so that a length byte of 0 closes its empty block at once
        // and the next byte counts as sound again.
        if (m_inMeta && m_metaLeft == 0) {
            m_inMeta = false;
            m_left = m_interval;
            std::string title;
            if (!m_meta.empty() && streamTitle(m_meta, title))
                titles.push_back(title);
        }
    }
}

bool streamTitle(const std::string &block, std::string &title)
{
    static const std::string key = "StreamTitle='";
    const std::size_t begin = block.find(key);
    if (begin == std::string::npos)
        return false;
    const std::size_t from = begin + key.size();
    // Looks for quote and semicolon together, so an apostrophe inside a title survives: 'Don't
    // Go'; gives Don't Go.
    std::size_t end = block.find("';", from);
    if (end == std::string::npos) {
        // The last field may end with the block: its quote, then padding.
        end = block.find_last_not_of('\0');
        // For "StreamTitle='A B'" and padding, from is 13 and the last byte that is not NUL is the
        // quote at 16. So end becomes 17, then 16 without the quote, and the title is "A B". If
        // only padding follows the key, end equals from and the title is empty.
        end = (end == std::string::npos || end < from) ? from : end + 1;
        if (end > from && block[end - 1] == '\'')
            --end;
    }
    title = block.substr(from, end - from);
    return true;
}

SilenceTrim::Cut SilenceTrim::next(const std::int16_t *samples, std::size_t count, int channels, int rate)
{
    Cut cut;
    // An unusable channel count or rate ends the trimming for good, not just for this block.
    if (!m_trimming || channels <= 0 || rate <= 0) {
        m_trimming = false;
        return cut;
    }
    std::size_t loud = 0;
    while (loud < count && samples[loud] >= -QuietSample && samples[loud] <= QuietSample)
        ++loud;
    // Rounds down to whole frames, so the channels stay aligned: in stereo, a first loud sample at
    // index 5 cuts 2 frames and keeps the third entire.
    const std::size_t frames = loud / std::size_t(channels);
    const std::uint64_t ns = std::uint64_t(frames) * 1'000'000'000u / std::uint64_t(rate);
    // With 1.99 s already dropped, a silent block of 20 ms would pass MaxNs, so it is kept whole
    // and adds nothing to the total.
    if (loud == count && m_trimmedNs + ns < MaxNs) {
        m_trimmedNs += ns;
        cut.dropAll = true;
        cut.silentFrames = frames;
        cut.silentNs = ns;
        return cut;
    }
    m_trimming = false;
    if (loud == count)
        return cut; // enough dropped: this block plays, silent or not
    m_trimmedNs += ns;
    cut.silentFrames = frames;
    cut.silentNs = ns;
    return cut;
}

namespace {

bool digitsAt(const std::string &text, std::size_t at, std::size_t count, int &out)
{
    // Callers ask for 2 or 4 digits, so out cannot overflow. A sign or a blank fails the digit
    // test below.
    if (text.size() < at + count)
        return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        out = out * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
long long daysFromCivil(int year, int month, int day)
{
    // January and February count as the end of the year before, which puts the leap day last in
    // its year.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    // Months run from March as 0. For 6 Nov 1994 the month is 8, giving 245 + 5 = 250 days since 1
    // March.
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days make a 400-year era, and 719468 moves day 0 to 1970-01-01. 6 Nov 1994 gives 4 *
    // 146097 + 144155 - 719468 = 9075.
    return era * 146097 + doe - 719468;
}

} // namespace

long long retryAfterSeconds(const std::string &value, std::time_t now)
{
    std::size_t begin = 0, end = value.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(value[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(value[end - 1])))
        --end;
    const std::string text = value.substr(begin, end - begin);
    // Must come before the digit test, which an empty text would pass, leaving stoll to throw.
    if (text.empty())
        return -1;
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        if (text.size() > 12) // beyond any wait anybody would honour
            return std::numeric_limits<int>::max();
        return std::stoll(text);
    }
    // "Sun, 06 Nov 1994 08:49:37 GMT": the one date form a server may send.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The length is tested first, so the fixed positions read here and below all exist. The
    // weekday's letters are not compared.
    if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' '
        || text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.compare(25, 4, " GMT") != 0)
        return -1;
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!digitsAt(text, 5, 2, day) || !digitsAt(text, 12, 4, year) || !digitsAt(text, 17, 2, hour)
        || !digitsAt(text, 20, 2, minute) || !digitsAt(text, 23, 2, second))
        return -1;
    int month = 0;
    while (month < 12 && text.compare(8, 3, months[month]) != 0)
        ++month;
    // A month of 12 means no name matched. Second 60 is let through for a leap second.
    if (month == 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return -1;
    // 08:49:37 is 31777 s into day 9075, so the date is 784111777; with now at 784111700 the wait
    // is 77 s.
    const long long at = daysFromCivil(year, month + 1, day) * 86400 + hour * 3600 + minute * 60 + second;
    return std::max<long long>(0, at - static_cast<long long>(now));
}

} // namespace streambytes
