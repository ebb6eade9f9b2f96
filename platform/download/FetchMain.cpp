// lumoplayer-fetch: one settings download with libcurl, in a process of its
// own. libcurl brings some thirty libraries (TLS, Kerberos, LDAP, SSH, IDN...);
// in this process they are loaded for the second a download takes, instead of
// for the whole session of a program that lives in the tray. The desktop's
// proxy settings are asked here too (DesktopProxy), for the same reason.
//
//   lumoplayer-fetch --connect-timeout MS --timeout MS --max-bytes N [--ca-file PEM] [--player-pid PID] -- URL
//
// The body goes to standard output, which the caller opens on its temporary
// file. The exit status is 0 only for a complete 2xx transfer of at most N
// bytes; 1 for any failed transfer, 2 for a command line it does not take.
// It prints nothing: a failed download is the caller's to report.
#include "Version.h"
#include "platform/download/DesktopProxy.h"

#include <curl/curl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <strings.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

enum Exit { Done = 0, Failed = 1, Usage = 2 };

struct Request {
    long connectMs = 0;
    long timeoutMs = 0;
    curl_off_t maxBytes = 0;
    const char *caFile = nullptr;
    long long playerPid = 0; // the program that asked: the parent while it lives
    const char *url = nullptr;
};

bool parseNumber(const char *text, long long &out)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0)
        return false;
    out = value;
    return true;
}

bool parse(int argc, char **argv, Request &r)
{
    long long connect = 0, timeout = 0, maxBytes = 0;
    int i = 1;
    for (; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        if (name == "--")
            break;
        const char *value = argv[i + 1];
        if (name == "--connect-timeout" && parseNumber(value, connect)) {
        } else if (name == "--timeout" && parseNumber(value, timeout)) {
        } else if (name == "--max-bytes" && parseNumber(value, maxBytes)) {
        } else if (name == "--ca-file" && *value) {
            r.caFile = value;
        } else if (name == "--player-pid" && parseNumber(value, r.playerPid)) {
        } else {
            return false;
        }
    }
    // Exactly one address after "--": it is never read as an option.
    if (i + 2 != argc || std::string_view(argv[i]) != "--" || !connect || !timeout || !maxBytes)
        return false;
    r.connectMs = static_cast<long>(connect);
    r.timeoutMs = static_cast<long>(timeout);
    r.maxBytes = static_cast<curl_off_t>(maxBytes);
    r.url = argv[i + 1];
    return true;
}

struct Output {
    curl_off_t limit;
    curl_off_t written = 0;
    bool failed = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *out = static_cast<Output *>(user);
    size_t bytes = size * count;
    if (out->written + static_cast<curl_off_t>(bytes) > out->limit) {
        out->failed = true;
        return 0; // makes libcurl end the transfer with an error
    }
    const size_t all = bytes;
    while (bytes > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, data, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            out->failed = true;
            return 0;
        }
        data += n;
        bytes -= size_t(n);
        out->written += n;
    }
    return all;
}

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

Exit fetch(const Request &r)
{
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return Failed;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const char *h : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist *next = curl_slist_append(headers.get(), h);
        if (!next)
            return Failed;
        headers.release();
        headers.reset(next);
    }

    Output out{r.maxBytes};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, r.url);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // An https address stays https: a redirect may not take it back to plain http.
    const bool secure = strncasecmp(r.url, "https:", 6) == 0;
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (r.caFile)
        curl_easy_setopt(c, CURLOPT_CAINFO, r.caFile);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, r.connectMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, r.maxBytes);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, LumoUserAgent);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
    // The proxy of the desktop's settings, unless the proxy variables say otherwise.
    const std::optional<std::string> proxy = DesktopProxyFor(r.url);
    if (proxy)
        curl_easy_setopt(c, CURLOPT_PROXY, proxy->c_str());

    if (curl_easy_perform(c) != CURLE_OK || out.failed)
        return Failed;

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return Failed;
    // libcurl reports a body cut short of its Content-Length as an error; check
    // the count too, so that a short body never passes as the whole file.
    curl_off_t expected = -1;
    curl_off_t received = 0;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if ((expected >= 0 && received != expected) || received != out.written)
        return Failed;
    return Done;
}

} // namespace

int main(int argc, char **argv)
{
    // A player that is killed takes its download with it; the caller's
    // temporary file is then removed at its next start.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);

    Request request;
    if (!parse(argc, argv, request))
        return Usage;
    // The player may have gone before the line above: the parent is then
    // whoever adopted this process (init, or a session's own reaper).
    const pid_t parent = ::getppid();
    if (request.playerPid ? parent != pid_t(request.playerPid) : parent == 1)
        return Failed;
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return Failed;
    const Exit status = fetch(request);
    curl_global_cleanup();
    return status;
}
