#include "platform/desktop/ShowRequest.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One line each way.
constexpr char Request[] = "show\n";
constexpr char Answer[] = "ok\n";
// A connection that says nothing is closed after this long, and no more than
// this many are open at once: a stuck client holds up nobody.
constexpr int QuietConnectionMs = 2000;
constexpr int MaxConnections = 8;
// While the process has no descriptor to spare for a connection, the
// listener rests this long before it tries again: the connection waiting
// would otherwise wake it at once, over and over.
constexpr int OutOfDescriptorsPauseMs = 500;

std::string socketPath(const std::string &folder)
{
    return folder + "/lumoplayer.socket";
}

bool toAddress(const std::string &path, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false; // too long for a socket's name
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The process at the other end runs as this user.
bool sameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// One accepted connection: reads the request, answers, and goes.
class Connection final : public QObject {
public:
    Connection(int fd, ShowRequestListener *listener, int &count)
        : QObject(listener), fd_(fd), listener_(listener), count_(count)
    {
        ++count_;
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &Connection::read);
        QTimer::singleShot(QuietConnectionMs, this, &Connection::finish);
    }
    ~Connection() override
    {
        close(fd_);
        --count_;
    }

private:
    void read()
    {
        char chunk[sizeof Request];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n > 0)
            received_.append(chunk, n);
        if (n > 0 && !received_.contains('\n') && received_.size() < qsizetype(sizeof Request))
            return;
        if (received_ == Request) {
            send(fd_, Answer, sizeof Answer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            emit listener_->showRequested();
        }
        finish();
    }
    void finish()
    {
        notifier_->setEnabled(false);
        deleteLater();
    }

    int fd_;
    ShowRequestListener *listener_;
    int &count_;
    QSocketNotifier *notifier_;
    QByteArray received_;
};

} // namespace

ShowRequestListener::ShowRequestListener(QObject *parent) : QObject(parent) {}

ShowRequestListener::~ShowRequestListener()
{
    if (fd_ < 0)
        return;
    close(fd_);
    unlink(path_.c_str());
}

bool ShowRequestListener::listen(const std::string &folder)
{
    if (fd_ >= 0)
        return true;
    const std::string path = socketPath(folder);
    sockaddr_un address;
    if (folder.empty() || !toAddress(path, address))
        return false;
    // A socket left by a copy that was killed. The caller holds the lock, so
    // no other copy listens there.
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == geteuid())
        unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    if (chmod(path.c_str(), 0600) != 0 || ::listen(fd, MaxConnections) != 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    fd_ = fd;
    path_ = path;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ShowRequestListener::acceptAll);
    return true;
}

void ShowRequestListener::acceptAll()
{
    for (;;) {
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0 && errno == EINTR)
            continue;
        if (client < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
            // Out of descriptors: the connection stays queued, and is taken
            // once some are free again.
            notifier_->setEnabled(false);
            QTimer::singleShot(OutOfDescriptorsPauseMs, notifier_, [n = notifier_] { n->setEnabled(true); });
            return;
        }
        if (client < 0)
            return; // none left waiting
        if (!sameUser(client) || connections_ >= MaxConnections) {
            close(client);
            continue;
        }
        new Connection(client, this, connections_);
    }
}

bool RequestShow(const std::string &folder, int timeoutMs)
{
    const std::string path = socketPath(folder);
    sockaddr_un address;
    if (folder.empty() || !toAddress(path, address))
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto remainingMs = [deadline] {
        return int(std::max<Clock::rep>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    for (;;) {
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()))
            return false; // not a running copy's
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int bound = std::max(1, remainingMs());
        const timeval sendBound{bound / 1000, (bound % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendBound, sizeof sendBound);
        if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            bool answered = sameUser(fd)
                && send(fd, Request, sizeof Request - 1, MSG_NOSIGNAL) == ssize_t(sizeof Request - 1);
            QByteArray reply;
            while (answered && !reply.contains('\n')) {
                pollfd p{fd, POLLIN, 0};
                const int ready = poll(&p, 1, remainingMs());
                if (ready < 0 && errno == EINTR)
                    continue;
                char chunk[sizeof Answer];
                const ssize_t n = ready > 0 ? recv(fd, chunk, sizeof chunk, 0) : 0;
                if (n > 0)
                    reply.append(chunk, n);
                else
                    answered = false;
            }
            close(fd);
            return answered && reply == Answer;
        }
        const int error = errno;
        close(fd);
        // No socket yet, or one left by a copy that died: the running copy
        // may still be starting.
        if ((error != ENOENT && error != ECONNREFUSED) || remainingMs() == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(100, remainingMs())));
    }
}
