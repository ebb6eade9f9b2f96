#include "platform/CurlDownloader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// How often a waiting download looks at its cancel flag.
constexpr int CancelPollMs = 100;
// What the helper may take beyond its own bound before it is ended.
constexpr std::chrono::milliseconds HelperGrace{3000};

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
    explicit TempFile(const QString &target)
    {
        const QFileInfo info(target);
        path_ = QFile::encodeName(info.absolutePath() + QLatin1Char('/') + tempPrefix(info) + TempSuffix);
        fd_ = mkostemp(path_.data(), O_CLOEXEC);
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
    bool committed_ = false;
};

// Runs the helper with its standard output on `out` and waits for it to end;
// true when it ended with status 0. Ends it early when *cancel is set or when
// it outlives `limit` (the helper keeps its own bounds; this one is for a
// helper that would not).
bool runHelper(const std::vector<QByteArray> &arguments, int out, const std::atomic<bool> *cancel,
               std::chrono::milliseconds limit)
{
    std::vector<char *> argv;
    for (const QByteArray &a : arguments)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;

    // Woken when the helper ends; between, only to look at the cancel flag.
    const int exitFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if ((cancel && cancel->load()) || std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            status = -1;
            break;
        }
        if (exitFd >= 0) {
            pollfd ended{exitFd, POLLIN, 0};
            ::poll(&ended, 1, CancelPollMs);
        } else {
            ::usleep(CancelPollMs * 1000);
        }
    }
    if (exitFd >= 0)
        ::close(exitFd);
    return status == 0;
}

} // namespace

QByteArray CurlDownloader::program()
{
    // The folder of the running program, without asking Qt: downloads run on
    // threads of their own, and tests may run one before any application object.
    static const QByteArray path = [] {
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        return QFile::encodeName(self.canonicalFilePath().section(QLatin1Char('/'), 0, -2)
                                 + QStringLiteral("/lumoplayer-fetch"));
    }();
    return path;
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

    const std::chrono::milliseconds bound = options.bound.count() > 0 ? options.bound : transferTimeout_;
    const std::chrono::milliseconds connect = std::min(connectTimeout_, bound);
    std::vector<QByteArray> arguments = {
        program(),
        "--connect-timeout", QByteArray::number(qlonglong(connect.count())),
        "--timeout", QByteArray::number(qlonglong(bound.count())),
        "--max-bytes", QByteArray::number(MaxFileSize),
    };
    if (!caFile_.isEmpty())
        arguments.insert(arguments.end(), {"--ca-file", caFile_});
    arguments.insert(arguments.end(), {"--", url.toUtf8()});
    if (!runHelper(arguments, temp.fd(), options.cancel, bound + HelperGrace))
        return false;
    if (options.accept && !options.accept(temp.path()))
        return false;

    return temp.commit(target.absoluteFilePath());
}
