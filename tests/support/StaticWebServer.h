#pragma once
// A plain static web server in its own process (python3's http.server) on
// 127.0.0.1, serving a temporary folder, with the request log it writes.
// For tests that need a real server outside the test process, on a port of
// their choosing (the player under test has its settings host built in).
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class StaticWebServer {
public:
    // port 0 picks a free one. Check ok().
    explicit StaticWebServer(quint16 port = 0);
    ~StaticWebServer();
    StaticWebServer(const StaticWebServer &) = delete;
    StaticWebServer &operator=(const StaticWebServer &) = delete;

    bool ok() const { return running_; }
    // Why ok() is false; for a fixed port that is taken it says so, and which.
    QString errorString() const { return error_; }
    quint16 port() const { return port_; }
    QString host() const;  // "127.0.0.1:PORT"
    QString root() const { return dir_.path(); }
    bool writeFile(const QString &name, const QByteArray &content) const;
    // Request lines seen so far whose path is `path`, e.g. "/settingLumo.txt".
    int requestsFor(const QString &path);
    void stop();

private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    bool running_ = false;
    QString error_;
    QByteArray log_;
};
