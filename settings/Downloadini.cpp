/*
 * Downloads the settings file with a content check attached to the transfer, and turns the
 * resulting bool into the status line's text.
 */
#include "settings/Downloadini.h"

#include "settings/SettingsCheck.h"

bool FetchSettingsFile(Downloader &d, const QString &strURL, const QString &strFile, Downloader::Options options)
{
    // Replaces any accept the caller set; cancel is captured by copy, so the check keeps no
    // reference to the local options.
    options.accept = [cancel = options.cancel](const QString &file) { return IsSettingsFile(file, cancel); };
    return d.download(strURL, strFile, options);
}

QString DownloadStatusText(bool ok)
{
    return ok ? QStringLiteral("Init..ok") : QStringLiteral("配置文件下载失败");
}

bool Downloadini(Downloader &d, const QString &strURL, const QString &strFile,
                 const std::function<void(const QString &)> &setStatus)
{
    const bool ok = FetchSettingsFile(d, strURL, strFile);
    setStatus(DownloadStatusText(ok));
    return ok;
}
