#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the real HTTP client. It
// runs in threads of its own, so a client on the test's thread may block on it.
// Each path is programmed with what the server does: a status and body, with or
// without a Content-Length, plain or chunked, cut off, no answer at all, a slow
// or dripping answer, a long body repeated from a small block, or 304 to a
// request that names the body's validators. It counts
// what a client costs it: requests per path, with the time each came, and the
// connections open now. Its threads are named "lumo-httpd", so that a
// measurement of the client's own threads can leave them out.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    struct Reply {
        enum class Mode {
            Normal,      // status line, headers, whole body, then close
            CutOff,      // only cutAfter bytes of the body, then close (with a length: the full one)
            NeverAnswer, // read the request and hold the connection without a byte
            Slow,        // the whole answer, `chunk` bytes every delayMs
            Held,        // read the request, then answer as Normal once release() is called
        };
        int status = 200;
        QByteArray body;
        Mode mode = Mode::Normal;
        int cutAfter = 0;
        int delayMs = 0;
        int chunk = 16;          // Slow: bytes per step (1: a drip)
        bool withLength = true;  // false: no Content-Length, the close ends the body
        bool chunked = false;    // Transfer-Encoding: chunked (no length); CutOff ends without the last chunk
        qint64 repeat = 1;       // the body is `repeat` copies of `body`, sent as they are made
        QByteArray extraHeaders; // "Name: value\r\n" lines
        // Validators of the body, sent with it as ETag and Last-Modified. A
        // request that names them (If-None-Match, else If-Modified-Since,
        // compared exactly, as servers do) gets 304 and no body.
        QByteArray etag;
        QByteArray lastModified;
        QByteArray statusLine;   // instead of "HTTP/1.1 STATUS ...": a SHOUTcast server's "ICY 200 OK"

        static Reply of(int status, QByteArray body)
        {
            Reply r;
            r.status = status;
            r.body = std::move(body);
            return r;
        }
    };
    struct Request {
        QByteArray method, path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        qint64 atMs = 0;                      // when it came, ms after start()
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer(); // stops: closes every connection and joins the threads

    // Starts listening on 127.0.0.1 at a free port, or at `port` when given;
    // false if that failed (errorString() says why, e.g. the port is taken).
    bool start(quint16 port = 0);
    QString errorString() const { return error_; }
    void stop();
    quint16 port() const { return port_; }
    QString url(const QString &path) const;

    // Paths with no reply set get the file of that name under the folder set
    // here (GET only, no subfolders), or 404.
    void setReply(const QByteArray &path, const Reply &reply);
    void serveFolder(const QString &folder);
    QList<Request> requests() const;
    int requestCount(const QByteArray &path) const;
    // The times (ms after start()) of the requests for `path`, in order.
    QList<qint64> requestTimes(const QByteArray &path) const;
    // Client connections accepted and not yet closed.
    int openConnections() const;
    // Held replies: how many requests wait now, and letting all of them go on.
    int heldCount() const { return held_; }
    void release();

private:
    void acceptLoop();
    void serve(int fd);
    bool sendAll(int fd, const char *data, size_t size);
    bool waitOrStop(int ms); // false when stopping
    bool sendBody(int fd, const Reply &reply);

    int listenFd_ = -1;
    quint16 port_ = 0;
    QString error_;
    std::atomic<bool> stopping_{false};
    std::chrono::steady_clock::time_point started_;
    std::atomic<int> held_{0};
    std::atomic<int> releases_{0};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    QMap<QByteArray, Reply> replies_;
    QString folder_;
    QList<Request> requests_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> workers_; // finished ones are joined as new connections come
    std::vector<int> clientFds_;
};
