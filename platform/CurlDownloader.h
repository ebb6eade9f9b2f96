#pragma once
// The settings download over HTTP or HTTPS with libcurl: synchronous (callers
// run it on a thread of their own), always past any cache, certificates
// verified, and the target file replaced only by a complete 2xx transfer.
//
// The transfer itself runs in a small helper program beside this one
// (lumoplayer-fetch), so that libcurl and the libraries it brings are never
// loaded into a program that stays resident in the tray.
#include "platform/Downloader.h"

#include <QByteArray>

#include <chrono>

class CurlDownloader final : public Downloader {
public:
    // A server that does not take the connection within a few seconds is down.
    static constexpr std::chrono::milliseconds DefaultConnectTimeout{4000};
    // The whole transfer of a file of a few kilobytes; the window waits for it.
    static constexpr std::chrono::milliseconds DefaultTransferTimeout{15000};
    // Far beyond any settings file; a bigger answer is not one.
    static constexpr long long MaxFileSize = 4 * 1024 * 1024;

    CurlDownloader() = default;

    using Downloader::download;
    bool download(const QString &url, const QString &file, const Options &options) override;
    // Every request already carries no-cache headers, so there is nothing to evict.
    void evict(const QString &url) override;

    void setTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds transfer);
    // Trusts the certificate authorities of this PEM file instead of the
    // system's. Only tests call it, for a server with a certificate of their own.
    void setCertificateAuthorities(const QString &pemFile);

    // The temporary files ".<name>.XXXXXX" beside `file`.
    int removeLeftovers(const QString &file) override;

    // The helper program: lumoplayer-fetch in the folder of the running program.
    static QByteArray program();

private:
    QByteArray caFile_;
    std::chrono::milliseconds connectTimeout_ = DefaultConnectTimeout;
    std::chrono::milliseconds transferTimeout_ = DefaultTransferTimeout;
};
