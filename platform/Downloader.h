#pragma once
// Fetching one file over HTTP into a local path.
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

class Downloader {
public:
    struct Options {
        // The longest the whole transfer may take; zero: the downloader's own bound.
        std::chrono::milliseconds bound{0};
        // Looks at the complete new file before it replaces the target; false
        // makes the transfer count as failed. Empty: any complete file will do.
        std::function<bool(const QString &file)> accept;
        // Set from another thread to end a transfer early (as a failure).
        const std::atomic<bool> *cancel = nullptr;
    };

    virtual ~Downloader() = default;
    // Blocks until the transfer has ended; may be called from any thread, one
    // transfer per call. True only for a complete 2xx transfer that options.accept
    // took; the target file is replaced only then, and atomically.
    virtual bool download(const QString &url, const QString &file, const Options &options) = 0;
    bool download(const QString &url, const QString &file) { return download(url, file, Options{}); }
    // Makes sure the next download of url reaches the server, past any cache.
    virtual void evict(const QString &url) = 0;
    // Removes what transfers into `file` left behind when the process was
    // killed during one (never the file itself); the number of files removed.
    virtual int removeLeftovers(const QString &file) = 0;
};
