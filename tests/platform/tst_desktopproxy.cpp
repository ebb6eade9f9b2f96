// The desktop's proxy settings, kept as GNOME keeps them (GSettings; here in a
// key file of the test's own, in a session that says it is GNOME's) or as
// Plasma keeps them (kioslaverc, in a session that says it is Plasma's), reach
// both helpers: the settings download and the stream go through the proxy the
// desktop names, straight to the server where it names none or leaves the
// server out, and a proxy variable still comes first. The proxy is a loopback
// server that answers for the absolute addresses a proxy is asked for.
#include "platform/download/CurlDownloader.h"
#include "platform/media/StreamPlayer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TransferWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Reply = LoopbackHttpServer::Reply;
using namespace std::chrono_literals;

namespace {
const QByteArray Settings = "[config]\r\nurl=http://127.0.0.1:9/guide.html\r\n";
const QByteArray Variables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                "no_proxy", "NO_PROXY", "HTTP_PROXY"};

// The desktop's proxy: GNOME's keys, as its settings panel writes them.
QByteArray gnomeSettings(const QString &mode, quint16 port, const QString &ignoreHosts)
{
    return QStringLiteral("[system/proxy]\nmode='%1'\nignore-hosts=%2\n\n"
                          "[system/proxy/http]\nhost='127.0.0.1'\nport=%3\n")
        .arg(mode, ignoreHosts, QString::number(port))
        .toUtf8();
}

bool makeTone(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=44100", "-t", "20", "-ac", "1", "-c:a", "libmp3lame", "-b:a",
                  "64k", "-id3v2_version", "0", "-write_xing", "0", "-f", "mp3", path});
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0;
}
} // namespace

class TstDesktopProxy : public QObject {
    Q_OBJECT

    QTemporaryDir config_; // XDG_CONFIG_HOME of the helpers
    LoopbackHttpServer origin_, proxy_, variableProxy_;
    QByteArray tone_;

    void write(const QString &path, const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(config_.filePath(path)).path()));
        QFile file(config_.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // The session the helpers run in: GNOME's, its settings in a key file,
    // or Plasma's, its proxy in kioslaverc as its settings panel writes it
    // (read there by libproxy's KDE module).
    void setDesktop(const QString &desktop, const QString &mode, const QString &ignoreHosts)
    {
        if (desktop == QLatin1String("GNOME")) {
            qputenv("XDG_CURRENT_DESKTOP", "GNOME");
            qunsetenv("KDE_FULL_SESSION");
            write("glib-2.0/settings/keyfile", gnomeSettings(mode, proxy_.port(), ignoreHosts));
        } else {
            qputenv("XDG_CURRENT_DESKTOP", "KDE");
            qputenv("KDE_FULL_SESSION", "true");
            qputenv("KDE_SESSION_VERSION", "5");
            write("kioslaverc", QStringLiteral("[Proxy Settings]\nProxyType=%1\nhttpProxy=http://127.0.0.1 %2\n"
                                               "NoProxyFor=%3\n")
                                    .arg(mode == QLatin1String("manual") ? 1 : 0)
                                    .arg(proxy_.port())
                                    .arg(ignoreHosts == QLatin1String("@as []") ? QString() : QStringLiteral("127.0.0.1"))
                                    .toUtf8());
        }
    }
    // Each server answers for the origin's addresses, the proxies for them
    // as absolute addresses.
    void answer(const QByteArray &path, const QByteArray &body, const QByteArray &type)
    {
        Reply reply = Reply::of(200, body);
        reply.extraHeaders = "Content-Type: " + type + "\r\n";
        origin_.setReply(path, reply);
        const QByteArray absolute = origin_.url(QString::fromLatin1(path)).toLatin1();
        proxy_.setReply(absolute, reply);
        variableProxy_.setReply(absolute, reply);
    }
    QByteArray absolute(const char *path) const { return origin_.url(QLatin1String(path)).toLatin1(); }

private slots:
    void initTestCase()
    {
        QVERIFY(config_.isValid());
        QVERIFY(origin_.start());
        QVERIFY(proxy_.start());
        QVERIFY(variableProxy_.start());
        QTemporaryDir media;
        QVERIFY(makeTone(media.filePath("tone.mp3")));
        QFile tone(media.filePath("tone.mp3"));
        QVERIFY(tone.open(QIODevice::ReadOnly));
        tone_ = tone.readAll();
        answer("/settingLumo.txt", Settings, "text/plain");
        answer("/net.mp3", tone_, "audio/mpeg");
        // The helpers' session: GNOME's, with its settings in a key file.
        for (const QByteArray &name : Variables)
            qunsetenv(name.constData());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    void cleanup()
    {
        qunsetenv("http_proxy");
    }

    void bothGoWhereTheDesktopSays_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("ignoreHosts");
        QTest::addColumn<bool>("variable"); // http_proxy names another proxy
        QTest::addColumn<QString>("via");   // "proxy", "variable" or "direct"
        QTest::newRow("GNOME: a proxy set") << "GNOME" << "manual" << "@as []" << false << "proxy";
        QTest::newRow("GNOME: none set") << "GNOME" << "none" << "@as []" << false << "direct";
        QTest::newRow("GNOME: the server left out") << "GNOME" << "manual" << "['127.0.0.0/8']" << false << "direct";
        QTest::newRow("GNOME: http_proxy comes first") << "GNOME" << "manual" << "@as []" << true << "variable";
        QTest::newRow("Plasma: a proxy set") << "KDE" << "manual" << "@as []" << false << "proxy";
        QTest::newRow("Plasma: none set") << "KDE" << "none" << "@as []" << false << "direct";
    }
    void bothGoWhereTheDesktopSays()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, mode);
        QFETCH(QString, ignoreHosts);
        QFETCH(bool, variable);
        QFETCH(QString, via);
        setDesktop(desktop, mode, ignoreHosts);
        if (variable)
            qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(variableProxy_.port()).toLatin1());
        LoopbackHttpServer &expected = via == "proxy" ? proxy_ : via == "variable" ? variableProxy_ : origin_;
        const QByteArray settingsAsked = via == "direct" ? QByteArray("/settingLumo.txt") : absolute("/settingLumo.txt");
        const QByteArray streamAsked = via == "direct" ? QByteArray("/net.mp3") : absolute("/net.mp3");
        const int settingsBefore = expected.requestCount(settingsAsked);
        const int streamBefore = expected.requestCount(streamAsked);
        const qsizetype allBefore = origin_.requests().size() + proxy_.requests().size() + variableProxy_.requests().size();

        // The settings download.
        QTemporaryDir work;
        CurlDownloader downloader;
        downloader.setTimeouts(5000ms, 10000ms);
        const QString file = work.filePath("settingLumo.kk");
        QCOMPARE(DownloadAndWait(downloader, origin_.url("/settingLumo.txt"), file), std::optional<bool>(true));
        QFile got(file);
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), Settings);
        QCOMPARE(expected.requestCount(settingsAsked), settingsBefore + 1);

        // The stream: the sound engine plays it from where the desktop says.
        StreamPlayer player{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
        player.setUrl(origin_.url("/net.mp3"));
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, 20000);
        player.close();
        QVERIFY(expected.requestCount(streamAsked) > streamBefore);
        // Nobody else was asked anything.
        const qsizetype all = origin_.requests().size() + proxy_.requests().size() + variableProxy_.requests().size();
        QCOMPARE(all - allBefore, qsizetype(expected.requestCount(settingsAsked) - settingsBefore
                                            + expected.requestCount(streamAsked) - streamBefore));
    }
};

QTEST_GUILESS_MAIN(TstDesktopProxy)
#include "tst_desktopproxy.moc"
