#pragma once
// A plain static web server on 127.0.0.1 serving a temporary folder, with the
// requests it got: the loopback HTTP server serving files, on a free port.
// For tests of a program that fetches on its own (the test builds of the
// program are told the port in LUMO_TEST_SETTINGS_HOST).
#include "tests/support/LoopbackHttpServer.h"

#include <QTemporaryDir>

class StaticWebServer {
public:
    // Check ok(), and errorString() when it is false.
    StaticWebServer();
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
