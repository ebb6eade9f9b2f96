#include "tests/support/TestSupport.h"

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

} // namespace testsupport
