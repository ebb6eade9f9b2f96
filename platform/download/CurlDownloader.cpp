#include "platform/download/CurlDownloader.h"

#include "platform/base/ProgramFiles.h"
#include "platform/download/Validators.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the helper may take beyond its own bound before it is ended.
constexpr std::chrono::milliseconds HelperGrace{3000};

// The helper's exit status for a server's "not modified".
constexpr int NotModifiedExit = 3;

// What the helper tells of the answer after a complete transfer: "etag
// VALUE" and "last-modified VALUE" lines.
Validators readValidators(const QByteArray &told)
{
    Validators v;
    for (const QByteArray &line : told.split('\n')) {
        if (line.startsWith("etag "))
            v.etag = line.mid(5);
        else if (line.startsWith("last-modified "))
            v.lastModified = line.mid(14);
    }
    return v;
}

// The temporary file's name beside the target: ".<name>.XXXXXX", the six
// characters chosen by mkstemp.
const QString TempSuffix = QStringLiteral(".XXXXXX");

QString tempPrefix(const QFileInfo &target)
{
    return QStringLiteral(".") + target.fileName();
}

// The temporary file beside the target: written by the helper, then renamed
// over the target only after a complete transfer, so a reader never sees half
// a file.
class TempFile {
public:
    // No file at all for an empty target.
    explicit TempFile(const QString &target)
    {
        if (target.isEmpty())
            return;
        const QFileInfo info(target);
        path_ = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + tempPrefix(info) + TempSuffix);
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
        made_ = fd_ >= 0;
    }
    ~TempFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (made_ && !committed_)
            ::unlink(path_.constData());
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    QString path() const { return QFile::decodeName(path_); }

    // Where the helper writes the body.
    int fd() const { return fd_; }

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
    bool made_ = false;
    bool committed_ = false;
};

// One download: the helper program writing into the temporary file, then the
// caller's check of the complete file on a worker thread, then the rename.
class CurlTransfer final : public Transfer {
public:
    // conditional: the request names the target's validators.
    CurlTransfer(const QString &program, const QStringList &arguments, const QString &target,
                 Downloader::Options options, std::chrono::milliseconds limit, bool conditional)
        : temp_(target), target_(target), options_(std::move(options)), conditional_(conditional)
    {
        if (!temp_.isOpen()) {
            failLater();
            return;
        }
        // The body goes straight into the temporary file, opened here and
        // never again by its name; nothing else of ours reaches the helper.
        const int out = temp_.fd();
        helper_.setChildProcessModifier([out] { ::dup2(out, STDOUT_FILENO); });
        helper_.setStandardInputFile(QProcess::nullDevice());
        helper_.setStandardOutputFile(QProcess::nullDevice());
        // Its standard error tells the answer's validators, a few lines at
        // its end (what the libraries there may say comes before them).
        helper_.setReadChannel(QProcess::StandardError);
        connect(&helper_, &QProcess::finished, this, &CurlTransfer::helperEnded);
        connect(&helper_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                failLater();
        });
        // The helper keeps its own bounds; this one is for a helper that would not.
        overrun_.setSingleShot(true);
        connect(&overrun_, &QTimer::timeout, this, [this] { helper_.kill(); });
        overrun_.start(limit);
        helper_.start(program, arguments, QIODevice::ReadOnly);
    }

    ~CurlTransfer() override
    {
        // A transfer ended from outside reports nothing, also not the helper's
        // end that killing it brings.
        ended_ = true;
        *cancel_ = true;
        if (helper_.state() != QProcess::NotRunning) {
            helper_.kill();
            helper_.waitForFinished(1000);
        }
        // The check reads the temporary file, which goes away with this object;
        // told to give up, it ends at once.
        check_.waitForFinished();
    }

private:
    void failLater()
    {
        QMetaObject::invokeMethod(this, [this] { end(false); }, Qt::QueuedConnection);
    }

    void helperEnded(int exitCode, QProcess::ExitStatus status)
    {
        overrun_.stop();
        // The server's file is the target still: it stays, untouched.
        if (status == QProcess::NormalExit && exitCode == NotModifiedExit && conditional_)
            return end(true);
        if (status != QProcess::NormalExit || exitCode != 0)
            return end(false);
        validators_ = readValidators(helper_.readAllStandardError().right(4096));
        if (!options_.accept)
            return end(keep());

        auto promise = std::make_shared<QPromise<bool>>();
        connect(&check_, &QFutureWatcher<bool>::finished, this, [this] {
            const bool accepted = check_.future().resultCount() > 0 && check_.result();
            end(accepted && !*cancel_ && keep());
        });
        check_.setFuture(promise->future());
        promise->start();
        QThreadPool::globalInstance()->start(
            [promise, accept = options_.accept, path = temp_.path(), cancel = cancel_] {
                promise->addResult(accept(path, *cancel));
                promise->finish();
            });
    }

    // The new file replaces the target; its validators are kept with it (only
    // with a good copy: a bad body never names what the next request sends).
    bool keep()
    {
        if (!temp_.commit(target_))
            return false;
        if (options_.ifChanged)
            WriteValidators(target_, validators_);
        return true;
    }

    void end(bool ok)
    {
        if (ended_)
            return;
        ended_ = true;
        emit finished(ok);
    }

    QProcess helper_;
    TempFile temp_;
    QString target_;
    Downloader::Options options_;
    QTimer overrun_;
    std::shared_ptr<std::atomic<bool>> cancel_ = std::make_shared<std::atomic<bool>>(false);
    QFutureWatcher<bool> check_;
    const bool conditional_;
    Validators validators_;
    bool ended_ = false;
};

} // namespace

QString CurlDownloader::program()
{
    // Tests may start a download before any application object: found without asking Qt.
    return BesideProgram(QStringLiteral("lumoplayer-fetch"));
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
    caFile_ = pemFile;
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

std::unique_ptr<Transfer> CurlDownloader::start(const QString &url, const QString &file, const Options &options)
{
    QString target;
    if (!url.isEmpty() && !file.isEmpty()) {
        const QFileInfo info(file);
        if (QDir().mkpath(info.absolutePath()))
            target = info.absoluteFilePath();
    }

    const std::chrono::milliseconds bound = options.bound.count() > 0 ? options.bound : transferTimeout_;
    const std::chrono::milliseconds connect = std::min(connectTimeout_, bound);
    QStringList arguments = {
        QStringLiteral("--connect-timeout"), QString::number(qlonglong(connect.count())),
        QStringLiteral("--timeout"), QString::number(qlonglong(bound.count())),
        QStringLiteral("--max-bytes"), QString::number(MaxFileSize),
    };
    if (!caFile_.isEmpty())
        arguments << QStringLiteral("--ca-file") << caFile_;
    arguments << QStringLiteral("--player-pid") << QString::number(::getpid());
    // The copy's validators, if it has any and is the copy they came with.
    bool conditional = false;
    if (options.ifChanged && !target.isEmpty()) {
        const Validators v = ReadValidators(target);
        if (!v.etag.isEmpty())
            arguments << QStringLiteral("--if-none-match") << QString::fromLatin1(v.etag);
        if (!v.lastModified.isEmpty())
            arguments << QStringLiteral("--if-modified-since") << QString::fromLatin1(v.lastModified);
        conditional = !v.isEmpty();
    }
    // The address is never read as an option, and no shell sees it.
    arguments << QStringLiteral("--") << url;
    // A target that cannot be written gives a transfer that fails at once:
    // its temporary file cannot be made.
    return std::make_unique<CurlTransfer>(program(), arguments, target, options, bound + HelperGrace, conditional);
}
