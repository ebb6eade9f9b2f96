// The settings over HTTPS with the real downloader against a real TLS server on
// loopback (openssl s_server). Its certificates are made here, by a certificate
// authority of the test's own: trusted when the downloader is told of it, and
// a server with a certificate from nobody is a failed download.
#include "platform/download/CurlDownloader.h"
#include "settings/SettingsFetch.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TransferWait.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The two copies differ only in their url value, so comparing bytes in fetch() shows whether the
// file on disk was replaced.
const QByteArray OldCopy = testsupport::SettingsText().with("url", "http://127.0.0.1/old").bytes();
const QByteArray NewCopy = testsupport::SettingsText().with("url", "http://127.0.0.1/new").bytes();

} // namespace

class TestSettingsHttps : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Declared after dir_, so they are destroyed first: each QProcess destructor ends its server
    // before the directory with its certificates and files is removed.
    QProcess trusted_, rogue_;
    quint16 trustedPort_ = 0, roguePort_ = 0;

    QString path(const QString &name) const { return dir_.filePath(name); }
    // Runs the openssl tool inside dir_, so the bare file names in args are read and written
    // there. Failing to start, taking more than 60 seconds or a non-zero exit code gives false;
    // the merged channels put the tool's error output into the warning.
    bool openssl(const QStringList &args)
    {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("openssl %s: %s", qPrintable(args.join(' ')), p.readAll().constData());
            return false;
        }
        return true;
    }
    // Starts one s_server and returns once it accepts connections. Because -WWW serves files
    // relative to the working directory, the server runs in www, and the certificate and key,
    // which lie one level up, are passed through path().
    bool serve(QProcess &server, quint16 &port, const QString &cert, const QString &key)
    {
        port = testsupport::freeLoopbackPort();
        server.setWorkingDirectory(path(QStringLiteral("www")));
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("openssl"),
                     {"s_server", "-quiet", "-WWW", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                      path(cert), "-key", path(key)});
        // Polls for up to 20 seconds, and gives up sooner if the process has ended. The probe is a
        // bare TCP connection without a TLS handshake: it shows only that the port is listening.
        // qWait also runs the event loop, through which QProcess learns that its process has
        // changed state.
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && server.state() != QProcess::NotRunning) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), port);
            if (probe.waitForConnected(200))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

private slots:
    void initTestCase();
    void fetch_data();
    void fetch();
};

void TestSettingsHttps::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Shared by all three key pairs. -nodes leaves the private keys unencrypted, so neither
    // openssl nor the servers stop to ask for a passphrase.
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // The test's certificate authority, and a server certificate it signs for 127.0.0.1.
    QVERIFY(openssl(QStringList{"req", "-x509"} + ec
                    + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj", "/CN=Lumo test CA"}));
    QVERIFY(openssl(QStringList{"req"} + ec
                    + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}));
    {
        QFile ext(path(QStringLiteral("server.ext")));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    }
    QVERIFY(openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}));
    // A certificate for the same address that nobody vouches for.
    QVERIFY(openssl(QStringList{"req", "-x509"} + ec
                    + QStringList{"-keyout", "rogue.key", "-out", "rogue.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1"}));

    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("www")));
    // Both servers hand out this same file, so their certificates are the only thing that can make
    // their answers differ. It has to be closed before a server reads it, or the text could still
    // sit in the buffer.
    QFile served(path(QStringLiteral("www/settingLumo.txt")));
    QVERIFY(served.open(QIODevice::WriteOnly));
    served.write(NewCopy);
    served.close();
    QVERIFY2(serve(trusted_, trustedPort_, QStringLiteral("server.pem"), QStringLiteral("server.key")),
             "the TLS server with the test CA's certificate did not start");
    QVERIFY2(serve(rogue_, roguePort_, QStringLiteral("rogue.pem"), QStringLiteral("rogue.key")),
             "the TLS server with the untrusted certificate did not start");
}

// The second row still trusts the test CA, so its refusal comes from the rogue certificate and not
// from missing setup. The third asks the good server without naming the CA, which shows that the
// first row succeeds only because of setCertificateAuthorities.
void TestSettingsHttps::fetch_data()
{
    QTest::addColumn<bool>("rogueServer");
    QTest::addColumn<bool>("trustTestCa");
    QTest::addColumn<bool>("ok");
    QTest::newRow("certificate from the trusted test CA") << false << true << true;
    QTest::newRow("untrusted certificate") << true << true << false;
    QTest::newRow("test CA not trusted: the system's authorities only") << false << false << false;
}

void TestSettingsHttps::fetch()
{
    QFETCH(bool, rogueServer);
    QFETCH(bool, trustTestCa);
    QFETCH(bool, ok);
    const QString copy = path(QStringLiteral("settingLumo.kk"));
    {
        // Every row starts again from the old copy, since a successful row leaves the new one
        // under the same name.
        QFile f(copy);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(OldCopy);
    }
    // A fresh downloader for each row, so the authority set in one row cannot carry over to the
    // next.
    CurlDownloader curl;
    if (trustTestCa)
        curl.setCertificateAuthorities(path(QStringLiteral("ca.pem")));
    const QString url =
        QStringLiteral("https://127.0.0.1:%1/settingLumo.txt").arg(rogueServer ? roguePort_ : trustedPort_);
    // Comparing with a filled optional means that an empty result fails the row whichever outcome
    // it expects.
    QCOMPARE(WaitForTransfer(FetchSettingsFile(curl, url, copy)), std::optional<bool>(ok));
    QCOMPARE(testsupport::fileBytes(copy), ok ? NewCopy : OldCopy);
}

QTEST_GUILESS_MAIN(TestSettingsHttps)
#include "tst_settingshttps.moc"
