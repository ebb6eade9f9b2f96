// lumoplayer-fetch: one settings download with libcurl, in a process of its
// own. libcurl brings some thirty libraries (TLS, Kerberos, LDAP, SSH, IDN...);
// in this process they are loaded for the second a download takes, instead of
// for the whole session of a program that lives in the tray. The desktop's
// proxy settings are asked here too (DesktopProxy), for the same reason.
//
//   lumoplayer-fetch --connect-timeout MS --timeout MS --max-bytes N [--ca-file PEM] [--player-pid PID]
//                    [--if-none-match ETAG] [--if-modified-since DATE] -- URL
//
// The body goes to standard output, which the caller opens on its temporary
// file. The exit status is 0 only for a complete 2xx transfer of at most N
// bytes; 3 when the server answered 304 to a request made conditional by
// --if-none-match or --if-modified-since (the validators of the caller's
// copy): the file has not changed, and nothing was written; 1 for any failed
// transfer, 2 for a command line it does not take. After a complete
// transfer it prints the answer's validators on standard error, a line each,
// "etag VALUE" and "last-modified VALUE", when the server sent them; nothing
// else: a failed download is the caller's to report.
#include "Version.h"
#include "platform/download/DesktopProxy.h"

#include <curl/curl.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <strings.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

enum Exit { Done = 0, Failed = 1, Usage = 2, NotModified = 3 };

struct Request {
    long connectMs = 0;
    long timeoutMs = 0;
    curl_off_t maxBytes = 0;
    const char *caFile = nullptr;
    long long playerPid = 0; // the program that asked: the parent while it lives
    const char *ifNoneMatch = nullptr;
    const char *ifModifiedSince = nullptr;
    const char *url = nullptr;
};

// A validator as it may go into a header line: printable ASCII, no line
// break (it came from a server once; it never adds a header of its own).
bool headerValue(const char *text)
{
    const std::size_t n = std::strlen(text);
    if (n == 0 || n > 512)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(text[i]) < 0x20 || static_cast<unsigned char>(text[i]) > 0x7e)
            return false;
    }
    return true;
}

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
        } else if (name == "--if-none-match" && headerValue(value)) {
            r.ifNoneMatch = value;
        } else if (name == "--if-modified-since" && headerValue(value)) {
            r.ifModifiedSince = value;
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

// The validators of the last answer's head (a redirect's head starts anew).
struct Answer {
    std::string etag;
    std::string lastModified;
};

size_t readHeader(char *data, size_t size, size_t count, void *user)
{
    auto *answer = static_cast<Answer *>(user);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.substr(0, 5) == "HTTP/") {
        *answer = {};
        return bytes;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return bytes;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    const std::string name(line.substr(0, colon));
    if (strcasecmp(name.c_str(), "ETag") == 0)
        answer->etag = value;
    else if (strcasecmp(name.c_str(), "Last-Modified") == 0)
        answer->lastModified = value;
    return bytes;
}

void tellValidators(const Answer &answer)
{
    std::string text;
    if (!answer.etag.empty() && headerValue(answer.etag.c_str()))
        text += "etag " + answer.etag + '\n';
    if (!answer.lastModified.empty() && headerValue(answer.lastModified.c_str()))
        text += "last-modified " + answer.lastModified + '\n';
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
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
    std::vector<std::string> lines = {"Cache-Control: no-cache", "Pragma: no-cache"};
    if (r.ifNoneMatch)
        lines.push_back(std::string("If-None-Match: ") + r.ifNoneMatch);
    if (r.ifModifiedSince)
        lines.push_back(std::string("If-Modified-Since: ") + r.ifModifiedSince);
    for (const std::string &h : lines) {
        curl_slist *next = curl_slist_append(headers.get(), h.c_str());
        if (!next)
            return Failed;
        headers.release();
        headers.reset(next);
    }

    Output out{r.maxBytes};
    Answer answer;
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
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &answer);
    // The proxy of the desktop's settings, unless the proxy variables say otherwise.
    const std::optional<std::string> proxy = DesktopProxyFor(r.url);
    if (proxy)
        curl_easy_setopt(c, CURLOPT_PROXY, proxy->c_str());

    if (curl_easy_perform(c) != CURLE_OK || out.failed)
        return Failed;

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // The caller's copy is the server's file still: nothing came, nothing
    // was written.
    if (status == 304 && (r.ifNoneMatch || r.ifModifiedSince) && out.written == 0)
        return NotModified;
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
    tellValidators(answer);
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
