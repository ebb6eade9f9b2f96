#pragma once
// The settings download over HTTP with libcurl: synchronous, always past any
// cache, and the target file replaced only by a complete 2xx transfer.
#include "Downloader.h"

#include <chrono>

class CurlDownloader final : public Downloader {
public:
    // A server that does not take the connection within a few seconds is down.
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{4000};
    // The whole transfer of a file of a few kilobytes; the window waits for it.
    static constexpr std::chrono::milliseconds DefaultTransferTimeout{15000};
    // Far beyond any settings file; a bigger answer is not one.
    static constexpr long long MaxFileSize = 4 * 1024 * 1024;

    CurlDownloader();

    bool download(const QString &url, const QString &file) override;
    // Every request already carries no-cache headers, so there is nothing to evict.
    void evict(const QString &url) override;

    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer);

private:
    std::chrono::milliseconds connectTimeout_ = DefaultConnectTimeout;
    std::chrono::milliseconds transferTimeout_ = DefaultTransferTimeout;
};
