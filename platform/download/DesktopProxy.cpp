#include "platform/download/DesktopProxy.h"

#include <gio/gio.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
bool ProxyVariableSet()
{
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

struct StrvDeleter {
    void operator()(gchar **v) const { g_strfreev(v); }
};
} // namespace

std::optional<std::string> DesktopProxyFor(const char *url)
{
    if (ProxyVariableSet())
        return std::nullopt;
    GError *error = nullptr;
    std::unique_ptr<gchar *, StrvDeleter> proxies(
        g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url, nullptr, &error));
    if (!proxies) {
        g_clear_error(&error);
        return std::nullopt;
    }
    // The first one libcurl can speak, in the resolver's order; GIO's "socks"
    // is SOCKS 5, and the names are left to the proxy to look up, as a
    // desktop's proxy is meant to.
    for (gchar **proxy = proxies.get(); *proxy; ++proxy) {
        const std::string entry = *proxy;
        if (entry == "direct://")
            return std::string();
        const std::string::size_type colon = entry.find("://");
        if (colon == std::string::npos)
            continue;
        const std::string scheme = entry.substr(0, colon);
        const std::string rest = entry.substr(colon);
        if (scheme == "http" || scheme == "https" || scheme == "socks4" || scheme == "socks4a")
            return entry;
        if (scheme == "socks" || scheme == "socks5")
            return "socks5h" + rest;
    }
    return std::nullopt;
}
