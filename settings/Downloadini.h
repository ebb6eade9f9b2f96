#pragma once
// The settings fetch with its report in the status line.
#include "platform/Downloader.h"

#include <QString>
#include <functional>

// The transfer alone, safe on any thread: fetches strURL into strFile and keeps
// the new file only when it is a settings file (IsSettingsFile); an answer that
// is not one counts as a failed download. A failed fetch leaves strFile as it was.
bool FetchSettingsFile(Downloader &d, const QString &strURL, const QString &strFile,
                       Downloader::Options options = {});

// What the status line says after a fetch: "Init..ok" or "配置文件下载失败".
QString DownloadStatusText(bool ok);

// FetchSettingsFile on the calling thread, then its status text through setStatus.
bool Downloadini(Downloader &d, const QString &strURL, const QString &strFile,
                 const std::function<void(const QString &)> &setStatus);
