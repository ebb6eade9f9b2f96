#include "platform/media/engine/StreamBytes.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace streambytes {

namespace {

bool startsWithNoCase(const std::string &text, std::size_t at, const char *word)
{
    const std::size_t n = std::strlen(word);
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
    return Kind::Media;
}

void IcyReader::feed(const std::uint8_t *data, std::size_t size, std::string &sound, std::vector<std::string> &titles)
{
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
            if (m_left == 0 && i < size) {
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
    std::size_t end = block.find("';", from);
    if (end == std::string::npos) {
        // The last field may end with the block: its quote, then padding.
        end = block.find_last_not_of('\0');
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
    if (!m_trimming || channels <= 0 || rate <= 0) {
        m_trimming = false;
        return cut;
    }
    std::size_t loud = 0;
    while (loud < count && samples[loud] >= -QuietSample && samples[loud] <= QuietSample)
        ++loud;
    const std::size_t frames = loud / std::size_t(channels);
    const std::uint64_t ns = std::uint64_t(frames) * 1'000'000'000u / std::uint64_t(rate);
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

} // namespace streambytes
