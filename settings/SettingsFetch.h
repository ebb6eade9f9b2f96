#pragma once
// The settings fetch: a transfer whose new file replaces the local copy only
// when it is a settings file, and the status line's word on it.
#include "platform/download/Downloader.h"

#include <QString>
#include <chrono>
#include <memory>

// Starts fetching strURL into strFile. The new file is kept only when it is a
// settings file (IsSettingsFile); an answer that is not one counts as a failed
// download. A failed fetch leaves strFile as it was. The server is asked for
// the file only if it changed since strFile was fetched: its answer that it
// has not counts as a successful download of strFile as it is.
std::unique_ptr<Transfer> FetchSettingsFile(Downloader &d, const QString &strURL, const QString &strFile,
                                            std::chrono::milliseconds bound = {});

// What the status line says after a fetch: "Init..ok" or "配置文件下载失败".
QString DownloadStatusText(bool ok);
