/*
 * Joins a temporary folder to a loopback HTTP server: what writeFile() puts there can be fetched
 * until stop(), and requestsFor() passes on the server's own count.
 */
#include "tests/support/StaticWebServer.h"

#include <QFile>

StaticWebServer::StaticWebServer()
{
    server_.serveFolder(dir_.path());
    running_ = dir_.isValid() && server_.start(0);
    if (!running_)
        error_ = server_.errorString();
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
    // Replaces an existing file of that name; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

int StaticWebServer::requestsFor(const QString &path) const
{
    return server_.requestCount(path.toUtf8());
}
