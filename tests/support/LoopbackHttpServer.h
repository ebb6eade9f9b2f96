#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the real HTTP client. It
// runs in threads of its own, so a client on the test's thread may block on it.
// Each path is programmed with what the server does: a status and body, a body
// cut off before its Content-Length, no answer at all, or a slow answer.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    struct Reply {
        enum class Mode {
            Normal,      // status line, headers, whole body, then close
            CutOff,      // full Content-Length, but only cutAfter bytes of the body, then close
            NeverAnswer, // read the request and hold the connection without a byte
            Slow,        // the whole answer, one chunk every delayMs
        };
        int status = 200;
        QByteArray body;
        Mode mode = Mode::Normal;
        int cutAfter = 0;
        int delayMs = 0;
        QByteArray extraHeaders; // "Name: value\r\n" lines
    };
    struct Request {
        QByteArray method, path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer(); // stops: closes every connection and joins the threads

    // Starts listening on 127.0.0.1 at a free port; false if that failed.
    bool start();
    void stop();
    quint16 port() const { return port_; }
    QString url(const QString &path) const;

    // Paths with no reply set get 404.
    void setReply(const QByteArray &path, const Reply &reply);
    QList<Request> requests() const;
    int requestCount(const QByteArray &path) const;

private:
    void acceptLoop();
    void serve(int fd);
    bool sendAll(int fd, const char *data, size_t size);
    bool waitOrStop(int ms); // false when stopping

    int listenFd_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    QMap<QByteArray, Reply> replies_;
    QList<Request> requests_;
    std::vector<std::thread> workers_;
    std::vector<int> clientFds_;
};
