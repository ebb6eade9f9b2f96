#pragma once
// The one check for addresses that come from the station's server. The media
// player and the page engine also understand local and in-process addresses
// (a plain path, file:, fd:, fdclose:, edl:, memory:, data:, javascript: ...),
// which a hostile or broken settings file must never reach: such an address
// could play a local file, show one in the guide pane, or take over one of the
// player's own open files. So every address the server sends goes through
// here before it is used, and only network addresses come out.
#include <QString>

enum class ServerAddressUse {
    Stream,  // a channel's stream: http, https, mms, mmsh, mmst, rtmp, rtsp
    WebPage, // the guide page, the update and notice pages: http, https
};

// Longer addresses are refused: no station's address comes near it, and a
// huge one is only a way to make the media player or the desktop choke.
constexpr int MaxServerAddressLength = 2048;

// The address to use (without blanks around it), or the empty string, which
// every user treats as no address: an absolute address with a host, one of
// the schemes of `use`, strictly formed (no blanks or quotes inside), at most
// MaxServerAddressLength characters.
QString ServerAddress(const QString &address, ServerAddressUse use);
