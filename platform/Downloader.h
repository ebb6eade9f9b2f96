#pragma once
// Fetching one file over HTTP into a local path.
#include <QString>

class Downloader {
public:
    virtual ~Downloader() = default;
    // Blocks until the transfer has ended. True only for a complete 2xx
    // transfer; the target file is replaced only then, and atomically.
    virtual bool download(const QString &url, const QString &file) = 0;
    // Makes sure the next download of url reaches the server, past any cache.
    virtual void evict(const QString &url) = 0;
};
