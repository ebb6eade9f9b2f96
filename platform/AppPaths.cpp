#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString AppFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString ResFolder()
{
    static const QString folder = [] {
        const QString beside = AppFolder() + QStringLiteral("/res");
        if (QDir(beside).exists())
            return beside;
        return QDir::cleanPath(AppFolder() + QStringLiteral("/../share/lumoplayer/res"));
    }();
    return folder;
}

QString ResFile(const QString &name)
{
    return ResFolder() + QLatin1Char('/') + name;
}

QString DataFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/lumoplayer");
    QDir().mkpath(dir);
    return dir;
}
