#include "Downloadini.h"

bool Downloadini(Downloader &d, const QString &strURL, const QString &strFile,
                 const std::function<void(const QString &)> &setStatus)
{
    const bool ok = d.download(strURL, strFile);
    if (setStatus)
        setStatus(ok ? QStringLiteral("Init..ok") : QStringLiteral("配置文件下载失败"));
    return ok;
}
