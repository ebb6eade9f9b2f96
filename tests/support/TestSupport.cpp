#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTcpServer>

namespace testsupport {

QString sourcePath(const QString &relative)
{
    return QStringLiteral(LUMO_TESTSUPPORT_SOURCE_DIR "/") + relative;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QProcessEnvironment playerEnvironment(QProcessEnvironment base, const QString &home)
{
    // The runtime folder must belong to the user alone.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    base.insert(QStringLiteral("HOME"), home);
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    base.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    base.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return base;
}

} // namespace testsupport
