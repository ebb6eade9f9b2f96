#include "StaticWebServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

StaticWebServer::StaticWebServer(quint16 port) : port_(port ? port : testsupport::freeLoopbackPort())
{
    if (port) {
        // A program under test has this port built in as its settings host:
        // if something else listens there, the test cannot run, and says so.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, port_)) {
            error_ = QStringLiteral("127.0.0.1:%1 is taken (%2); the program under test was built to fetch its "
                                    "settings from there. Stop whatever listens on it (ss -ltnp 'sport = :%1').")
                         .arg(port_)
                         .arg(probe.errorString());
            return;
        }
    }
    process_.setProgram(QStringLiteral("python3"));
    process_.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                           QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--directory"), dir_.path(), QString::number(port_)});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("python3 -m http.server did not start: ") + process_.errorString();
        return;
    }
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
        if (probe.waitForConnected(200)) {
            running_ = true;
            return;
        }
        QThread::msleep(50);
    }
    error_ = QStringLiteral("the web server on 127.0.0.1:%1 did not answer: %2")
                 .arg(port_)
                 .arg(QString::fromLocal8Bit(process_.readAll()));
}

StaticWebServer::~StaticWebServer()
{
    stop();
}

void StaticWebServer::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    running_ = false;
}

QString StaticWebServer::host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(port_);
}

bool StaticWebServer::writeFile(const QString &name, const QByteArray &content) const
{
    QFile file(dir_.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

int StaticWebServer::requestsFor(const QString &path)
{
    while (process_.waitForReadyRead(100))
        ;
    log_ += process_.readAll();
    const QByteArray needle = "\"GET " + path.toUtf8() + " HTTP";
    return int(log_.count(needle));
}
