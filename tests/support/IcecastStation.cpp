/*
 * Runs a streaming server for a test by calling the demo/station script, one process per step, and
 * reads listener counts from the server's status page. The constructor starts the station in a
 * temporary folder, whose path tells later script calls which station they mean. stopServer()
 * leaves m_running set, so that startServer() can follow; stop() clears it. Script calls block the
 * caller until the script ends or its time runs out.
 */
#include "tests/support/IcecastStation.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>

namespace {
QString stationScript()
{
    return testsupport::sourcePath(QStringLiteral("demo/station"));
}
}

IcecastStation::IcecastStation()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // The free port may be taken between the probe and icecast's bind: try again.
    for (int attempt = 0; attempt < 3 && !m_running; ++attempt) {
        // Each attempt takes a new port, and run() overwrites m_error, so after three failures it
        // holds the message of the last one.
        m_port = testsupport::freeLoopbackPort();
        m_running = run({QStringLiteral("start"), m_dir.path(), QString::number(m_port)},
                        30000, &m_error);
    }
}

IcecastStation::~IcecastStation()
{
    stop();
}

QString IcecastStation::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString IcecastStation::url(const QString &mount) const
{
    return baseUrl() + mount;
}

QString IcecastStation::webRoot() const
{
    return m_dir.filePath(QStringLiteral("web"));
}

QString IcecastStation::accessLogPath() const
{
    return m_dir.filePath(QStringLiteral("log/access.log"));
}

bool IcecastStation::writeWebFile(const QString &name, const QByteArray &content) const
{
    QFile file(webRoot() + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(content) == content.size();
    // Read access for group and others lets a server process under another account open the file,
    // whatever the umask is.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return written;
}

bool IcecastStation::setTitle(const QString &mount, const QString &title, const QString &charset) const
{
    // Without a running station this is false at once. A failure shows in the result alone;
    // m_error stays as it was.
    return m_running
        && run({QStringLiteral("title"), m_dir.path(), mount, title, charset}, 10000);
}

bool IcecastStation::restartServer(int secondsDown)
{
    if (!m_running)
        return false;
    QString message;
    // The time limit grows with the pause: 5 seconds down allow 30000 + 5000 = 35000 ms. The
    // output goes to a local string because run() fills it on success too, while m_error should
    // change on failure only.
    const bool ok = run({QStringLiteral("restart-server"), m_dir.path(), QString::number(secondsDown)},
                        30000 + secondsDown * 1000, &message);
    if (!ok)
        m_error = message;
    return ok;
}

bool IcecastStation::stopServer()
{
    QString message;
    const bool ok = m_running && run({QStringLiteral("stop-server"), m_dir.path()}, 15000, &message);
    if (!ok)
        m_error = message;
    return ok;
}

bool IcecastStation::startServer()
{
    QString message;
    const bool ok = m_running && run({QStringLiteral("start-server"), m_dir.path()}, 30000, &message);
    if (!ok)
        m_error = message;
    return ok;
}

int IcecastStation::listeners(const QString &mount) const
{
    // A status page cut short or late on a busy machine is asked for again;
    // a mount the server does not list (its source gone) stays -1.
    int count = listenersOnce(mount);
    // At most three requests in all; a count of 0 is a real answer and ends the loop.
    for (int again = 0; count < 0 && again < 2; ++again) {
        QThread::msleep(100);
        count = listenersOnce(mount);
    }
    return count;
}

int IcecastStation::listenersOnce(const QString &mount) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), m_port);
    if (!socket.waitForConnected(2000))
        return -1;
    socket.write("GET /status-json.xsl HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    // An HTTP/1.0 reply ends with the server closing the connection, so this reads until the
    // disconnect or 2 seconds of silence. The read after the loop collects bytes still buffered at
    // the disconnect.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(2000))
        reply += socket.readAll();
    reply += socket.readAll();
    const qsizetype bodyAt = reply.indexOf("\r\n\r\n");
    if (bodyAt < 0)
        return -1;
    const QJsonDocument doc = QJsonDocument::fromJson(reply.mid(bodyAt + 4));
    const QJsonValue sources = doc.object().value(QStringLiteral("icestats")).toObject()
                                   .value(QStringLiteral("source"));
    // One source comes as an object, several as an array.
    const QJsonArray list = sources.isArray() ? sources.toArray() : QJsonArray{sources};
    for (const QJsonValue &source : list) {
        const QJsonObject o = source.toObject();
        // listenurl is a whole URL, so only its end is compared with a mount such as /fm.mp3.
        if (o.value(QStringLiteral("listenurl")).toString().endsWith(mount))
            return o.value(QStringLiteral("listeners")).toInt(-1);
    }
    return -1;
}

void IcecastStation::stop()
{
    // Port 0 means that no start was tried. After a failed start the script is still called, to
    // end what that attempt may have left running.
    if (!m_dir.isValid() || m_port == 0)
        return;
    run({QStringLiteral("stop"), m_dir.path()}, 15000);
    m_running = false;
}

bool IcecastStation::run(const QStringList &args, int timeoutMs, QString *message) const
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Should this test be killed (a timeout), the station stops by itself.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMO_STATION_OWNER"), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(env);
    process.start(stationScript(), args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        if (message)
            *message = QStringLiteral("demo/station %1 did not finish").arg(args.value(0));
        return false;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (message)
        *message = output;
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A step that worked says nothing, unless the server had to be started
    // twice: that stays in the test's log.
    if (ok && !output.isEmpty())
        qWarning("demo/station %s: %s", qPrintable(args.value(0)), qPrintable(output));
    return ok;
}
