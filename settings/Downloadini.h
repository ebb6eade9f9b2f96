#pragma once
// The settings fetch with its report in the status line.
#include "Downloader.h"

#include <QString>
#include <functional>

// Fetches strURL into strFile; "Init..ok" and true on success, "配置文件下载失败"
// and false otherwise. A failed fetch leaves strFile as it was.
bool Downloadini(Downloader &d, const QString &strURL, const QString &strFile,
                 const std::function<void(const QString &)> &setStatus);
