// The one check every address from the station's server passes before it is
// used: which addresses come out for a stream and for a web page.
#include "platform/base/ServerAddress.h"

#include <QtTest>

// Runs a table of addresses through ServerAddress() twice, once as a stream for the media player
// and once as a web page, and compares the string that comes back with the expected one. Qt Test
// calls check_data() to fill the table and then check() once for each row, so a new case is a new
// row and needs no other code. A refused address comes back empty; an accepted one comes back as
// it was written, apart from the blanks around it.
class TstServerAddress : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
};

void TstServerAddress::check_data()
{
    // check() fetches these columns by name and type, and each row must give its values in this
    // order.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("asStream"); // what the media player gets; empty: nothing
    QTest::addColumn<QString>("asPage");   // what the page view and the desktop get

    const QString none;
    // Network addresses as stations publish them.
    QTest::newRow("http") << "http://127.0.0.1:8000/net.mp3" << "http://127.0.0.1:8000/net.mp3"
                          << "http://127.0.0.1:8000/net.mp3";
    // The scheme is recognised in any case, but the result keeps its capitals, and the query stays
    // as it was.
    QTest::newRow("https, upper-case scheme") << "HTTPS://radio.example.com/a?b=1&c=2"
                                              << "HTTPS://radio.example.com/a?b=1&c=2"
                                              << "HTTPS://radio.example.com/a?b=1&c=2";
    QTest::newRow("blanks around are dropped") << " \thttp://radio.example.com/ " << "http://radio.example.com/"
                                               << "http://radio.example.com/";
    // From here to rtsp the page column is empty: the same address is accepted for one use and
    // refused for the other.
    QTest::newRow("mms: a stream, not a page") << "mms://stream.example.com/live" << "mms://stream.example.com/live" << none;
    QTest::newRow("mmsh") << "mmsh://stream.example.com/live" << "mmsh://stream.example.com/live" << none;
    QTest::newRow("mmst") << "mmst://stream.example.com/live" << "mmst://stream.example.com/live" << none;
    QTest::newRow("rtmp") << "rtmp://stream.example.com/app/live" << "rtmp://stream.example.com/app/live" << none;
    QTest::newRow("rtsp") << "rtsp://stream.example.com:554/live" << "rtsp://stream.example.com:554/live" << none;
    // The part before the x's has 17 characters, so 17 + 2031 makes exactly 2048, the longest
    // length accepted.
    QTest::newRow("longest allowed") << "http://a.example/" + QString(2048 - 17, QLatin1Char('x'))
                                     << "http://a.example/" + QString(2048 - 17, QLatin1Char('x'))
                                     << "http://a.example/" + QString(2048 - 17, QLatin1Char('x'));

    // Local and in-process addresses the media player or the page engine
    // would otherwise act on, and malformed ones.
    QTest::newRow("file:") << "file:///etc/passwd" << none << none;
    QTest::newRow("file: with a host") << "file://localhost/etc/passwd" << none << none;
    QTest::newRow("bare path") << "/etc/passwd" << none << none;
    QTest::newRow("relative path") << "music/../../etc/passwd" << none << none;
    QTest::newRow("fd:") << "fd://3" << none << none;
    QTest::newRow("fdclose:") << "fdclose://4" << none << none;
    QTest::newRow("av:") << "av://lavfi:sine" << none << none;
    QTest::newRow("edl:") << "edl://%20;/etc/passwd" << none << none;
    QTest::newRow("memory:") << "memory://hello" << none << none;
    QTest::newRow("javascript:") << "javascript:alert(1)" << none << none;
    QTest::newRow("data:") << "data:text/html,<b>x</b>" << none << none;
    QTest::newRow("smb:") << "smb://host/share" << none << none;
    QTest::newRow("ftp:") << "ftp://host/file.mp3" << none << none;
    // Three slashes leave the host empty and make /etc/passwd the path, so the http scheme alone
    // is not enough.
    QTest::newRow("http without a host") << "http:///etc/passwd" << none << none;
    QTest::newRow("scheme only") << "http:" << none << none;
    QTest::newRow("blank inside") << "http://radio.example.com/a b.mp3" << none << none;
    QTest::newRow("quotes") << "http://radio.example.com/\"a\"'b'" << none << none;
    QTest::newRow("quote breaking out") << "http://x\" -o /tmp/y \"" << none << none;
    QTest::newRow("empty") << "" << none << none;
    QTest::newRow("blanks only") << "   " << none << none;
    // 17 + 2032 makes 2049 characters, one over the limit; the address is refused whole, not cut
    // to fit.
    QTest::newRow("one too long") << "http://a.example/" + QString(2048 - 16, QLatin1Char('x')) << none << none;
    QTest::newRow("100 KiB") << "http://a.example/" + QString(100 * 1024, QLatin1Char('x')) << none << none;
}

void TstServerAddress::check()
{
    QFETCH(QString, address);
    QFETCH(QString, asStream);
    QFETCH(QString, asPage);
    QCOMPARE(ServerAddress(address, ServerAddressUse::Stream), asStream);
    QCOMPARE(ServerAddress(address, ServerAddressUse::WebPage), asPage);
}

QTEST_GUILESS_MAIN(TstServerAddress)
#include "tst_serveraddress.moc"
