/*
 * Gives tests source paths, a port, file contents and a player's environment, and finds child
 * processes through Linux's /proc. The process lookup is a snapshot, so a test waiting for a child
 * must ask again.
 */
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

namespace testsupport {

QString sourcePath(const QString &relative)
{
    return QStringLiteral(LUMO_TESTSUPPORT_SOURCE_DIR "/") + relative;
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system choose; the probe stops listening when it leaves scope, freeing the
    // port for the caller.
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

bool childRuns(qint64 pid, const QString &file)
{
    return childRunning(pid, file) != 0;
}

qint64 childRunning(qint64 pid, const QString &file)
{
    // The exe link below resolves to the real file, so links in this path must be resolved too.
    const QString program = QFileInfo(file).canonicalFilePath();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &process : processes) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The name in parentheses may hold spaces or ')', so splitting starts after the last one:
        // "42 (a b) S 7" gives "S" and "7", the parent's id.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(process)).canonicalFilePath() == program)
            return process.toLongLong();
    }
    return 0;
}

} // namespace testsupport
