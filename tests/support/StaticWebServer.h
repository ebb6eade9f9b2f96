#pragma once
// A plain static web server on 127.0.0.1 serving a temporary folder, with the
// requests it got: the loopback HTTP server serving files. For tests of a
// program that fetches on its own, on a free port or on the fixed port a
// program under test was built for.
#include "tests/support/LoopbackHttpServer.h"

#include <QTemporaryDir>

class StaticWebServer {
public:
    // port 0 picks a free one. Check ok(), and errorString() when it is false.
    explicit StaticWebServer(quint16 port = 0);
    StaticWebServer(const StaticWebServer &) = delete;
    StaticWebServer &operator=(const StaticWebServer &) = delete;

    bool ok() const { return running_; }
    QString errorString() const { return error_; }
    quint16 port() const { return server_.port(); }
    QString host() const;  // "127.0.0.1:PORT"
    QString root() const { return dir_.path(); }
    bool writeFile(const QString &name, const QByteArray &content) const;
    // Requests seen so far for `path`, e.g. "/settingLumo.txt".
    int requestsFor(const QString &path) const;
    void stop();

private:
    QTemporaryDir dir_;
    LoopbackHttpServer server_;
    bool running_ = false;
    QString error_;
};
