#pragma once
// The proxy the desktop's settings name for an address, for the settings
// download's helper: GNOME's (in a GNOME session), or what libproxy reads
// (KDE's settings, a PAC script, the proxy variables) elsewhere, both through
// GIO's proxy resolver, as GStreamer's HTTP source asks it for the streams.
// The proxy variables libcurl reads itself (http_proxy, https_proxy,
// all_proxy) come first, as they always have: with one of them set the
// desktop is not asked. no_proxy keeps its say either way (libcurl reads it
// for a proxy set here too).
#include <optional>
#include <string>

// nullopt: leave libcurl to the variables (one is set) or to no proxy (the
// desktop was not reachable); "": the desktop says direct; else the proxy in
// libcurl's form ("http://host:port", "socks5h://host:port").
std::optional<std::string> DesktopProxyFor(const char *url);
