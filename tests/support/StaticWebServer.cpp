#include "tests/support/StaticWebServer.h"

#include <QFile>

StaticWebServer::StaticWebServer(quint16 port)
{
    server_.serveFolder(dir_.path());
    running_ = dir_.isValid() && server_.start(port);
    if (running_)
        return;
    error_ = server_.errorString();
    // A program under test has this port built in as its settings host.
    if (port)
        error_ += QStringLiteral("; the program under test was built to fetch its settings from 127.0.0.1:%1: "
                                 "stop whatever listens there (ss -ltnp 'sport = :%1')")
                      .arg(port);
}

void StaticWebServer::stop()
{
    server_.stop();
    running_ = false;
}

QString StaticWebServer::host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(server_.port());
}

bool StaticWebServer::writeFile(const QString &name, const QByteArray &content) const
{
    QFile file(dir_.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

int StaticWebServer::requestsFor(const QString &path) const
{
    return server_.requestCount(path.toUtf8());
}
