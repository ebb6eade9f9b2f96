#include "tests/support/LoopbackHttpServer.h"

#include <QFile>
#include <QFileInfo>

#include <arpa/inet.h>
#include <pthread.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <chrono>

namespace {

// A file of the served folder, with the content type a browser expects of it.
void fileReply(const QString &folder, const LoopbackHttpServer::Request &req, LoopbackHttpServer::Reply &reply)
{
    // Drops the query and the leading slash: "/page.html?x=1" becomes "page.html". Percent escapes
    // are not decoded.
    const qsizetype query = req.path.indexOf('?');
    const QString name = QString::fromUtf8(query < 0 ? req.path : req.path.first(query)).mid(1);
    // Only files directly in the folder are served, and no dot files. Returning early leaves the
    // caller's 404 in place.
    if (req.method != "GET" || name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return;
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return;
    reply.status = 200;
    reply.body = file.readAll();
    const QString suffix = QFileInfo(name).suffix().toLower();
    const char *type = suffix == QLatin1String("html") || suffix == QLatin1String("htm") ? "text/html"
                     : suffix == QLatin1String("png")                                      ? "image/png"
                     : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")   ? "image/jpeg"
                     : suffix == QLatin1String("css")                                      ? "text/css"
                                                                                            : "application/octet-stream";
    reply.extraHeaders = QByteArray("Content-Type: ") + type + "\r\n";
}

} // namespace

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::~LoopbackHttpServer()
{
    stop();
}

bool LoopbackHttpServer::start(quint16 port)
{
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error_ = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Lets a test bind the same port again while connections of an earlier server linger in
    // TIME_WAIT.
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 16) != 0) {
        error_ = QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                     .arg(port ? QString::number(port) : QStringLiteral("<free port>"),
                          QString::fromLocal8Bit(strerror(errno)));
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the kernel picks the port, so the real one is read back for url().
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Both values are set before the thread starts, because it and its workers read them.
    stopping_ = false;
    started_ = std::chrono::steady_clock::now();
    acceptThread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "lumo-httpd");
        acceptLoop();
    });
    return true;
}

void LoopbackHttpServer::stop()
{
    // Covers a server that never started, failed to start or was already stopped.
    if (listenFd_ < 0)
        return;
    stopping_ = true;
    // The accept thread goes first: after that no worker or descriptor can be added behind the
    // cleanup below.
    if (acceptThread_.joinable())
        acceptThread_.join();
    // The workers are taken out under the lock but joined without it, because serve() needs the
    // mutex to finish and would deadlock. The shutdown wakes those blocked in a send.
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mutex_);
        for (int fd : clientFds_)
            ::shutdown(fd, SHUT_RDWR);
        workers.swap(workers_);
    }
    for (auto &w : workers)
        w.thread.join();
    ::close(listenFd_);
    listenFd_ = -1;
}

QString LoopbackHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
}

void LoopbackHttpServer::serveFolder(const QString &folder)
{
    std::lock_guard lock(mutex_);
    folder_ = folder;
}

void LoopbackHttpServer::setReply(const QByteArray &path, const Reply &reply)
{
    // The key is compared with the whole request path, query included. serve() copies the reply,
    // so a change touches only requests that look it up later.
    std::lock_guard lock(mutex_);
    replies_[path] = reply;
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

int LoopbackHttpServer::requestCount(const QByteArray &path) const
{
    std::lock_guard lock(mutex_);
    // An exact match: a request for "/a?x=1" does not count for "/a".
    return int(std::count_if(requests_.begin(), requests_.end(), [&](const Request &r) { return r.path == path; }));
}

QList<qint64> LoopbackHttpServer::requestTimes(const QByteArray &path) const
{
    std::lock_guard lock(mutex_);
    QList<qint64> times;
    for (const Request &r : requests_)
        if (r.path == path)
            times.append(r.atMs);
    return times;
}

int LoopbackHttpServer::openConnections() const
{
    std::lock_guard lock(mutex_);
    return int(clientFds_.size());
}

void LoopbackHttpServer::release()
{
    // A counter and not a flag: it frees the requests held now, while one that arrives later waits
    // for the next call.
    ++releases_;
}

bool LoopbackHttpServer::waitOrStop(int ms)
{
    // True when the time has passed, false when the server is stopping. Sleeps of at most 10 ms
    // keep stop() quick; a wait of 0 returns true at once unless stopping.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping_) {
        if (std::chrono::steady_clock::now() >= end)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
    }
    return false;
}

void LoopbackHttpServer::acceptLoop()
{
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 20 ms limit lets the loop notice stopping_ when nobody connects.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::vector<Worker> finished;
        {
            std::lock_guard lock(mutex_);
            // Listed before its thread exists, so stop() can reach every accepted connection.
            clientFds_.push_back(fd);
            // A long test (the soak) makes hundreds of connections: their threads
            // must not pile up until the end.
            const auto split = std::stable_partition(workers_.begin(), workers_.end(),
                                                     [](const Worker &w) { return !w.done->load(); });
            std::move(split, workers_.end(), std::back_inserter(finished));
            workers_.erase(split, workers_.end());
            // Shared with the thread, since the Worker holding it is moved about in the vector
            // while the thread runs.
            auto done = std::make_shared<std::atomic<bool>>(false);
            workers_.push_back({std::thread([this, fd, done] {
                                    pthread_setname_np(pthread_self(), "lumo-httpd");
                                    serve(fd);
                                    *done = true;
                                }),
                                done});
        }
        // Joined outside the lock. These threads have already left serve(), so the wait is short.
        for (auto &w : finished)
            w.thread.join();
    }
}

bool LoopbackHttpServer::sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a client that hung up into an error; otherwise SIGPIPE would end the
        // test program. A send may take only part of the data, hence the loop.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

void LoopbackHttpServer::serve(int fd)
{
    // Read the request head (no request body is expected).
    QByteArray head;
    // Ends at the blank line, at 64 KiB, when the client closes or when the server stops.
    while (!stopping_ && !head.contains("\r\n\r\n") && head.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        head.append(buf, n);
    }

    Request req;
    req.atMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count();
    // Without the blank line left() gets -1 and gives an empty array, so an incomplete head ends
    // up with an empty method. Such a request is recorded but gets no answer.
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    if (!lines.isEmpty()) {
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        req.method = first.value(0);
        req.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
    }

    Reply reply;
    reply.status = 404;
    reply.body = "not found\n";
    {
        std::lock_guard lock(mutex_);
        requests_.append(req);
        if (replies_.contains(req.path))
            reply = replies_.value(req.path);
        else if (!folder_.isEmpty())
            fileReply(folder_, req, reply);
    }

    if (reply.mode == Reply::Mode::Held && !req.method.isEmpty()) {
        // The gate is read before held_ goes up, so a release() made after seeing held_ rise is
        // sure to free this request.
        const int gate = releases_;
        ++held_;
        while (releases_ == gate && waitOrStop(10)) {
        }
        --held_;
    }

    QByteArray validators;
    if (!reply.etag.isEmpty())
        validators += "ETag: " + reply.etag + "\r\n";
    if (!reply.lastModified.isEmpty())
        validators += "Last-Modified: " + reply.lastModified + "\r\n";
    // If-None-Match takes precedence, as HTTP asks: with a different ETag the full reply goes out
    // even if the date matches. Both are compared as exact text, so dates are not ordered.
    const bool unchanged = req.headers.contains("if-none-match")
        ? !reply.etag.isEmpty() && req.headers.value("if-none-match") == reply.etag
        : !reply.lastModified.isEmpty() && req.headers.value("if-modified-since") == reply.lastModified;
    // A 304 carries no body; the emptied one makes sendBody() send nothing.
    if (reply.status == 200 && unchanged) {
        reply.status = 304;
        reply.body.clear();
        reply.withLength = false;
        reply.chunked = false;
    }
    reply.extraHeaders += validators;

    if (!stopping_ && !req.method.isEmpty()) {
        QByteArray answer = reply.statusLine.isEmpty()
            ? "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n"
            : reply.statusLine + "\r\n";
        // With neither header, only the closing connection marks the end of the body. The length
        // is that of the whole body even for CutOff: 1000 bytes repeated 3 times and cut after 500
        // announces 3000 and sends 500.
        if (reply.chunked)
            answer += "Transfer-Encoding: chunked\r\n";
        else if (reply.withLength)
            answer += "Content-Length: " + QByteArray::number(reply.body.size() * reply.repeat) + "\r\n";
        answer += "Connection: close\r\n" + reply.extraHeaders + "\r\n";
        // Sends nothing and keeps the connection open until the client closes it or the server
        // stops. A recv() of 0 means closed; having no data yet gives -1 and the wait goes on.
        if (reply.mode == Reply::Mode::NeverAnswer) {
            while (waitOrStop(20)) {
                char buf[256];
                if (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) == 0)
                    break; // the client gave up
            }
        } else if (sendAll(fd, answer.constData(), size_t(answer.size()))) {
            sendBody(fd, reply);
        }
    }

    // Close and removal share one lock: a new connection may get the same descriptor number, and
    // its entry must not be the one removed here. It also keeps stop() from shutting down a closed
    // descriptor.
    std::lock_guard lock(mutex_);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    clientFds_.erase(std::remove(clientFds_.begin(), clientFds_.end(), fd), clientFds_.end());
}

bool LoopbackHttpServer::sendBody(int fd, const Reply &reply)
{
    // The body's bytes as they go out, in pieces of `step`; CutOff stops early.
    const qint64 total = reply.body.size() * reply.repeat;
    const qint64 limit = reply.mode == Reply::Mode::CutOff ? std::min<qint64>(reply.cutAfter, total) : total;
    // At least 1, or a chunk of 0 would never advance the loop.
    const qint64 step = reply.mode == Reply::Mode::Slow ? std::max(reply.chunk, 1) : 65536;
    const qint64 blockSize = reply.body.size();
    // An empty body makes the limit 0 at most, so the modulo by blockSize is never reached.
    for (qint64 sent = 0; sent < limit && !stopping_;) {
        // The delay comes before each piece, the first included, and so after the headers.
        if (reply.mode == Reply::Mode::Slow && !waitOrStop(reply.delayMs))
            return false;
        const qint64 offset = sent % blockSize;
        // A piece never crosses from one copy of the body into the next: 10 bytes repeated 3 times
        // with a step of 4 go out as 4, 4, 2, 4, 4, 2 and so on.
        const qint64 n = std::min({step, limit - sent, blockSize - offset});
        QByteArray piece = reply.body.mid(offset, n);
        // Chunk sizes are hexadecimal: 255 bytes are announced as "ff".
        if (reply.chunked)
            piece = QByteArray::number(n, 16) + "\r\n" + piece + "\r\n";
        if (!sendAll(fd, piece.constData(), size_t(piece.size())))
            return false;
        sent += n;
    }
    // CutOff leaves out the closing zero chunk, which is how a client of a chunked reply can tell
    // that the body is incomplete.
    if (reply.chunked && reply.mode != Reply::Mode::CutOff)
        return sendAll(fd, "0\r\n\r\n", 5);
    return true;
}
