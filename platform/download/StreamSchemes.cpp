/*
 * Matches a scheme exactly against one fixed lower-case list, and cuts the scheme out of an
 * address in that same case.
 */
#include "platform/download/StreamSchemes.h"

#include <algorithm>
#include <array>

namespace streamschemes {

namespace {
// HTTP and HTTPS (GStreamer), the rest through FFmpeg.
constexpr std::array<std::string_view, 7> kStreamSchemes{"http", "https", "mms", "mmsh", "mmst", "rtmp", "rtsp"};
}

bool isStreamScheme(std::string_view scheme)
{
    return std::find(kStreamSchemes.begin(), kStreamSchemes.end(), scheme) != kStreamSchemes.end();
}

std::string schemeOf(std::string_view url)
{
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos)
        return {};
    std::string scheme(url.substr(0, colon));
    for (char &c : scheme)
        c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return scheme;
}

} // namespace streamschemes
