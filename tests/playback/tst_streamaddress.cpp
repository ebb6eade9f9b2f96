// A stream address from the server that names one of the player's own open
// files, against the real media player: a media library that understands
// fdclose:// addresses reads such a one and closes that descriptor (with the
// display connection's number, the window never answered again). The play
// request must hand it nothing.
#include <QtTest>
#include <clocale>
#include <fcntl.h>
#include <unistd.h>

#include "tests/support/IcecastStation.h"
#include "platform/media/StreamPlayer.h"
#include "tests/playback/PlaybackRig.h"

class TstStreamAddress : public QObject {
    Q_OBJECT
private slots:
    void localAddressesNeverReachThePlayer_data();
    void localAddressesNeverReachThePlayer();
};

void TstStreamAddress::localAddressesNeverReachThePlayer_data()
{
    QTest::addColumn<QString>("scheme"); // followed by the descriptor's number
    QTest::newRow("fdclose:") << "fdclose://";
    QTest::newRow("fd:") << "fd://";
}

void TstStreamAddress::localAddressesNeverReachThePlayer()
{
    QFETCH(QString, scheme);
    std::setlocale(LC_NUMERIC, "C");
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));

    // One of "our own" files: a pipe with a few bytes in it, then its end.
    int ends[2];
    QCOMPARE(pipe(ends), 0);
    QCOMPARE(write(ends[1], "ID3", 3), ssize_t(3));
    close(ends[1]);

    StreamPlayer A1{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    PlaybackRig rig(A1);
    PlaybackController &c = rig.controller;
    const QString &label6 = rig.window.label6;

    rig.load(scheme + QString::number(ends[0])); // the server names it as a stream
    c.img_play_MouseDown(0, 0, 0, 0);
    const QString handedOn = A1.url();
    // Handed an address, the player opens it and reports what came of it.
    QTRY_VERIFY_WITH_TIMEOUT(handedOn.isEmpty() || (label6 != QStringLiteral("-") && label6 != QStringLiteral("正在连接")), 15000);
    c.img_stop_MouseDown(0, 0, 0, 0);

    // The player works through its commands in order: once a real stream
    // plays, anything it was given before has been opened and let go.
    rig.load(station.url(IcecastStation::NetMount));
    c.img_play_MouseDown(0, 0, 0, 0);
    QTRY_COMPARE_WITH_TIMEOUT(label6, QStringLiteral("正在播放"), 15000);
    c.img_stop_MouseDown(0, 0, 0, 0);

    QVERIFY2(fcntl(ends[0], F_GETFD) != -1, "the player closed the test's own descriptor");
    char byte = 0;
    QCOMPARE(read(ends[0], &byte, 1), ssize_t(1)); // and read nothing from it
    QCOMPARE(byte, 'I');
    QCOMPARE(handedOn, QString()); // no stream, as with an address that does not answer
    close(ends[0]);
}

QTEST_MAIN(TstStreamAddress)
#include "tst_streamaddress.moc"
