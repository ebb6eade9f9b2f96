#pragma once
// The schemes of a stream address: the one list that the check of the
// station's addresses (ServerAddress) and the sound engine both go by.
// Plain C++, for the engine links no Qt.
#include <string>
#include <string_view>

namespace streamschemes {

// `scheme` (lower case: "http", "https", "mms"...) is one a stream may have.
bool isStreamScheme(std::string_view scheme);
// The scheme of `url` (before "://"), in lower case; empty without one.
std::string schemeOf(std::string_view url);

} // namespace streamschemes
