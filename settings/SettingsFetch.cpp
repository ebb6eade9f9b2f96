#include "settings/SettingsFetch.h"

#include "settings/SettingsCheck.h"

std::unique_ptr<Transfer> FetchSettingsFile(Downloader &d, const QString &strURL, const QString &strFile,
                                            std::chrono::milliseconds bound)
{
    Downloader::Options options;
    options.bound = bound;
    // The file is megabytes with a full programme table, and seldom changes
    // within the hour: the server is asked for it only if it changed.
    options.ifChanged = true;
    options.accept = [](const QString &file, const std::atomic<bool> &cancel) { return IsSettingsFile(file, &cancel); };
    return d.start(strURL, strFile, options);
}

QString DownloadStatusText(bool ok)
{
    return ok ? QStringLiteral("Init..ok") : QStringLiteral("配置文件下载失败");
}
