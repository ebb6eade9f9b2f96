#pragma once
// Small helpers every test may use.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

namespace testsupport {
// A file or folder of the source tree, from its path relative to the top.
QString sourcePath(const QString &relative);
// A TCP port on 127.0.0.1 that nothing listens on right now.
quint16 freeLoopbackPort();
// A file's bytes, or "<missing>" when it cannot be read: a copy compared
// with what it should hold then fails plainly.
QByteArray fileBytes(const QString &path);
// The environment for a player a test starts: base with its own home, runtime
// and data folders under home (its settings copy lands there), and the web
// engine's sandbox off, since tests run as root.
QProcessEnvironment playerEnvironment(QProcessEnvironment base, const QString &home);
// A child of process `pid` runs the program `file` now.
bool childRuns(qint64 pid, const QString &file);
// The process id of such a child, 0 when none runs.
qint64 childRunning(qint64 pid, const QString &file);
}
