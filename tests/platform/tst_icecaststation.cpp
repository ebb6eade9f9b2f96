// The loopback station other tests play from: its mounts are live, its web
// root is served, titles reach listeners in the mount's charset, and it
// counts listeners.
#include "tests/support/IcecastStation.h"

#include <QTcpSocket>
#include <QTest>

namespace {
// Reads from a listener connection until NEEDLE shows up (at most timeoutMs).
QByteArray readUntil(QTcpSocket &socket, const QByteArray &needle, int timeoutMs)
{
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    while (!data.contains(needle) && timer.elapsed() < timeoutMs) {
        if (socket.waitForReadyRead(200))
            data += socket.readAll();
    }
    return data;
}
}

class TstIcecastStation : public QObject {
    Q_OBJECT
private slots:
    void servesStreamsTitlesAndFiles();
};

void TstIcecastStation::servesStreamsTitlesAndFiles()
{
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    QVERIFY(station.writeWebFile(QStringLiteral("hello.txt"), "lumo\n"));
    QCOMPARE(station.listeners(QString::fromLatin1(IcecastStation::GbkMount)), 0);

    // The GBK mount hands its title out as GBK bytes, whatever the sender used.
    QVERIFY(station.setTitle(QString::fromLatin1(IcecastStation::GbkMount), QStringLiteral("新闻")));
    QTcpSocket listener;
    listener.connectToHost(QStringLiteral("127.0.0.1"), station.port());
    QVERIFY(listener.waitForConnected(2000));
    listener.write("GET /gbk.mp3 HTTP/1.0\r\nIcy-MetaData: 1\r\n\r\n");
    const QByteArray stream = readUntil(listener, "StreamTitle='\xd0\xc2\xce\xc5';", 5000);
    QVERIFY(stream.contains("StreamTitle='\xd0\xc2\xce\xc5';"));
    QTRY_COMPARE_WITH_TIMEOUT(station.listeners(QString::fromLatin1(IcecastStation::GbkMount)), 1, 3000);
    listener.abort();

    QTcpSocket web;
    web.connectToHost(QStringLiteral("127.0.0.1"), station.port());
    QVERIFY(web.waitForConnected(2000));
    web.write("GET /hello.txt HTTP/1.0\r\n\r\n");
    QVERIFY(readUntil(web, "lumo\n", 3000).endsWith("lumo\n"));

    const quint16 port = station.port();
    station.stop();
    QTcpSocket gone;
    gone.connectToHost(QStringLiteral("127.0.0.1"), port);
    QVERIFY(!gone.waitForConnected(1000));
}

QTEST_GUILESS_MAIN(TstIcecastStation)
#include "tst_icecaststation.moc"
