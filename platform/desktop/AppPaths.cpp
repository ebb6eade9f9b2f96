/*
 * Builds the paths of the program's pictures from the folder of the program file, chooses between
 * a plain and a double-size picture by the screen's pixel ratio, and finds the user's data folder.
 */
#include "platform/desktop/AppPaths.h"

#include "platform/base/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QStandardPaths>

QString AppFolder()
{
    return ProgramFolder();
}

QString ResFolder()
{
    return AppFolder() + QStringLiteral("/res");
}

QString ResFile(const QString &name)
{
    return ResFolder() + QLatin1Char('/') + name;
}

QPixmap ResPixmap(const QString &name)
{
    const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (app && app->devicePixelRatio() >= 1.5) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        const QString twice = ResFile(name.left(dot) + QStringLiteral("@2x") + name.mid(dot));
        QPixmap sharp(twice);
        if (!sharp.isNull()) {
            // Marked 2.0, a drawing 64 pixels wide takes 32 in the layout.
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QPixmap(ResFile(name));
}

QString DataFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.local/share/lumoplayer");
    QDir().mkpath(dir);
    return dir;
}
