/*
 * Builds the program's paths: resources sit beside the executable, while DataFolder makes a
 * per-user folder when called.
 */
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
    return AppFolder() + QStringLiteral("/res");
}

QString ResFile(const QString &name)
{
    return ResFolder() + QLatin1Char('/') + name;
}

QString DataFolder()
{
    // Empty when Qt finds no such location.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/lumoplayer");
    QDir().mkpath(dir);
    return dir;
}
