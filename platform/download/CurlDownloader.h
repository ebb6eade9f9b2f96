#pragma once
// The settings download over HTTP or HTTPS with libcurl: always past any
// cache (asked of the server, with the copy's validators, only if the file
// changed, when the caller wants that), certificates verified, and the target
// file replaced only by a complete 2xx transfer that the caller's check took.
//
// The transfer itself runs in a small helper program beside this one
// (lumoplayer-fetch), so that libcurl and the libraries it brings are never
// loaded into a program that stays resident in the tray. The program goes on
// meanwhile: the helper's end arrives as an event, and the check of the new
// file runs on a worker thread.
#include "platform/download/Downloader.h"

#include <QString>

#include <chrono>

class CurlDownloader final : public Downloader {
public:
    // A server that does not take the connection within a few seconds is down.
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{4000};
    // The whole transfer of a file of a few kilobytes.
    static constexpr std::chrono::milliseconds DefaultTransferTimeout{15000};
    // Far beyond any settings file; a bigger answer is not one.
    static constexpr long long MaxFileSize = 4 * 1024 * 1024;

    CurlDownloader() = default;

    std::unique_ptr<Transfer> start(const QString &url, const QString &file, const Options &options) override;
    // Every request already carries no-cache headers, so there is nothing to evict.
    void evict(const QString &url) override;

    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer);
    // Trusts the certificate authorities of this PEM file instead of the
    // system's. Only tests call it, for a server with a certificate of their own.
    void setCertificateAuthorities(const QString &pemFile);

    // The temporary files ".<name>.XXXXXX" beside `file`.
    int removeLeftovers(const QString &file) override;

    // The helper program: lumoplayer-fetch in the folder of the running program.
    static QString program();

private:
    QString caFile_;
    std::chrono::milliseconds connectTimeout_ = DefaultConnectTimeout;
    std::chrono::milliseconds transferTimeout_ = DefaultTransferTimeout;
};
