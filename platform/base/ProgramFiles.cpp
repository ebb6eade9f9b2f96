/*
 * Builds paths on the running program's folder, which is looked up once through /proc/self/exe and
 * then kept.
 */
#include "platform/base/ProgramFiles.h"

#include <QFileInfo>

QString ProgramFolder()
{
    static const QString folder = [] {
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        // Cuts the last section: /opt/x/app gives /opt/x.
        return self.canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    }();
    return folder;
}

QString BesideProgram(const QString &name)
{
    return ProgramFolder() + QLatin1Char('/') + name;
}
