#pragma once
// Waiting in a test for a transfer that reports its end by itself.
#include "platform/download/Downloader.h"

#include <optional>

// The transfer's result once it has ended, or nullopt when it did not end
// within timeoutMs (the transfer is then ended with it).
std::optional<bool> WaitForTransfer(std::unique_ptr<Transfer> transfer, int timeoutMs = 60000);

// Starts a download and waits for it: WaitForTransfer(d.start(...)).
std::optional<bool> DownloadAndWait(Downloader &d, const QString &url, const QString &file,
                                    const Downloader::Options &options = {}, int timeoutMs = 60000);
