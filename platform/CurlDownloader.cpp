#include "platform/CurlDownloader.h"
#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <curl/curl.h>

#include <algorithm>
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

// The temporary file's name beside the target: ".<name>.XXXXXX", the six
// characters chosen by mkstemp.
const QString TempSuffix = QStringLiteral(".XXXXXX");

QString tempPrefix(const QFileInfo &target)
{
    return QStringLiteral(".") + target.fileName();
}

// The temporary file beside the target: written, then renamed over it only
// after a complete transfer, so a reader never sees half a file.
class TempFile {
public:
    explicit TempFile(const QString &target)
    {
        const QFileInfo info(target);
        path_ = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + tempPrefix(info) + TempSuffix);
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
    QString path() const { return QFile::decodeName(path_); }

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

// Called by libcurl about once a second and on every chunk of data, also while
// it waits for the connection or the answer.
int checkCancel(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *cancel = static_cast<const std::atomic<bool> *>(user);
    return cancel && cancel->load() ? 1 : 0;
}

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

void CurlDownloader::setCertificateAuthorities(const QString &pemFile)
{
    caFile_ = QFile::encodeName(pemFile);
}

int CurlDownloader::removeLeftovers(const QString &file)
{
    // A transfer that was killed leaves its temporary file; only names of
    // exactly our own pattern for this target are touched.
    const QFileInfo target(file);
    const QRegularExpression own(QStringLiteral("^") + QRegularExpression::escape(tempPrefix(target))
                                 + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    QDir folder = target.absoluteDir();
    int removed = 0;
    const QStringList names = folder.entryList({tempPrefix(target) + QStringLiteral(".*")},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (own.match(name).hasMatch() && !QFileInfo(folder.filePath(name)).isSymLink()
            && folder.remove(name))
            ++removed;
    }
    return removed;
}

bool CurlDownloader::download(const QString &url, const QString &file, const Options &options)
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
    // An https address stays https: a redirect may not take it back to plain http.
    const bool secure = url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile_.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile_.constData());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    const std::chrono::milliseconds bound = options.bound.count() > 0 ? options.bound : transferTimeout_;
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min(connectTimeout_, bound).count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(bound.count()));
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &checkCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, options.cancel);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxFileSize));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_USERAGENT, LumoUserAgent);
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
    if (options.accept && !options.accept(temp.path()))
        return false;

    return temp.commit(target.absoluteFilePath());
}
