#include "CurlDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The temporary file beside the target: written, then renamed over it only
// after a complete transfer, so a reader never sees half a file.
class TempFile {
public:
    explicit TempFile(const QString &target)
    {
        const QFileInfo info(target);
        path_ = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                  + QStringLiteral(".XXXXXX"));
        fd_ = mkstemp(path_.data());
    }
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!committed_ && !path_.isEmpty())
            ::unlink(path_.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }

    bool write(const char *data, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += n;
            size -= size_t(n);
            written_ += n;
        }
        return true;
    }
    long long written() const { return written_; }

    // mkstemp makes the file 0600; the settings copy is an ordinary file.
    bool commit(const QString &target)
    {
        if (::fchmod(fd_, 0644) != 0 || ::fsync(fd_) != 0)
            return false;
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            return false;
        if (::rename(path_.constData(), QFile::encodeName(target).constData()) != 0)
            return false;
        committed_ = true;
        return true;
    }

private:
    QByteArray path_;
    int fd_ = -1;
    long long written_ = 0;
    bool committed_ = false;
};

struct WriteState {
    TempFile *file;
    bool failed = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *state = static_cast<WriteState *>(user);
    const size_t bytes = size * count;
    if (state->file->written() + static_cast<long long>(bytes) > CurlDownloader::MaxFileSize
        || !state->file->write(data, bytes)) {
        state->failed = true;
        return 0; // makes libcurl end the transfer with an error
    }
    return bytes;
}

struct CurlDeleter {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

CurlDownloader::CurlDownloader()
{
    initCurlOnce();
}

void CurlDownloader::evict(const QString &)
{
}

void CurlDownloader::setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer)
{
    connectTimeout_ = connect;
    transferTimeout_ = transfer;
}

bool CurlDownloader::download(const QString &url, const QString &file)
{
    if (url.isEmpty() || file.isEmpty())
        return false;
    const QFileInfo target(file);
    if (!QDir().mkpath(target.absolutePath()))
        return false;

    TempFile temp(target.absoluteFilePath());
    if (!temp.isOpen())
        return false;

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return false;
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    for (const char *h : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
        curl_slist *next = curl_slist_append(headers.get(), h);
        if (!next)
            return false;
        headers.release();
        headers.reset(next);
    }

    WriteState state{&temp};
    const QByteArray address = url.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout_.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(transferTimeout_.count()));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxFileSize));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "lumoplayer/1.0");
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);

    if (curl_easy_perform(c) != CURLE_OK || state.failed)
        return false;

    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        return false;
    // libcurl reports a body cut short of its Content-Length as an error; check
    // the count too, so that a short body never passes as the whole file.
    curl_off_t expected = -1;
    curl_off_t received = 0;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &received);
    if ((expected >= 0 && received != expected) || received != temp.written())
        return false;

    return temp.commit(target.absoluteFilePath());
}
