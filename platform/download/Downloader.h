#pragma once
// Fetching one file over HTTP into a local path, without waiting for it: a
// transfer is started, and reports its end when it has one.
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// One transfer under way. It reports its end once, with finished(ok), on the
// thread that started it, never from within the call that started it.
// Deleting it before then ends the transfer as a failure, and finished is not
// emitted: the target stays as it was.
class Transfer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // True for a complete 2xx transfer that the options' check took (the
    // target file has then been replaced, atomically), and for a server's
    // word that the target is its file still (Options::ifChanged; the target
    // is then left as it was).
    void finished(bool ok);
};

class Downloader {
public:
    struct Options {
        // The longest the whole transfer may take; zero: the downloader's own bound.
        std::chrono::milliseconds bound{0};
        // Looks at the complete new file before it replaces the target; false
        // makes the transfer count as failed. It runs on a worker thread and
        // should give up (false) soon after `cancel` turns true. Empty: any
        // complete file will do.
        std::function<bool(const QString &file, const std::atomic<bool> &cancel)> accept;
        // Asks for the file only if it changed since the answer that brought
        // the target (by that answer's ETag and Last-Modified, kept beside the
        // target with each good copy). A server that says it has not changed
        // sends nothing: the target stays as it is, and the transfer counts as
        // a success.
        bool ifChanged = false;
    };

    virtual ~Downloader() = default;
    // Starts fetching url into file; the transfer reports its end by itself.
    virtual std::unique_ptr<Transfer> start(const QString &url, const QString &file, const Options &options) = 0;
    // Makes sure the next download of url reaches the server, past any cache.
    virtual void evict(const QString &url) = 0;
    // Removes what transfers into `file` left behind when the process was
    // killed during one (never the file itself); the number of files removed.
    virtual int removeLeftovers(const QString &file) = 0;
};
