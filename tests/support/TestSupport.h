#pragma once
// Small helpers every test may use.
#include <QString>

namespace testsupport {
// A file or folder of the source tree, from its path relative to the top.
QString sourcePath(const QString &relative);
// A TCP port on 127.0.0.1 that nothing listens on right now.
quint16 freeLoopbackPort();
}
