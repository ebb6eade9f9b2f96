// Every address the station's server sends, through every place the program
// uses it, with hostile values: the update offer and the notice (the desktop's
// opener), the guide pane at start-up and in the clock's minute handler (the
// page view), the two channels (the media player). The server and the window
// are real; the opener and the player are recording doubles at the seams.
//
// A stream address that passes is still a door: what it serves may be a
// playlist naming local files. Those rows play with the real media player
// against a real server, and the files named must never be opened.
#include "platform/download/CurlDownloader.h"
#include "tests/support/FakeClock.h"
#include "app/Program.h"
#include "platform/page/LazyPageView.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"
#include "tests/support/SettingsText.h"
#include "tests/playback/ScriptedPlayer.h"
#include "tests/support/StaticWebServer.h"
#include "tests/support/XvfbDesktop.h"
#include "playback/fmenu.h"
#include "schedule/msgForm.h"

#include "platform/media/StreamPlayer.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
QString g_settingsHost;

// A settings copy with one address in all five places, a newer version on
// offer and a notice dated the rig's today.
QByteArray settingsWith(const QString &address)
{
    return testsupport::SettingsText()
        .with("mmstp", address)
        .with("mmswl", address)
        .with("url", address)
        .with("softvol", "2")
        .with("softdownurl", address)
        .with("noticeurl", address)
        .with("noticedate", "2026-12-14")
        .bytes();
}

QString localCopy()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/settingLumo.kk";
}

// A second of a 440 Hz tone as a WAV file: what a player would gladly play.
QByteArray toneWav()
{
    const int rate = 8000;
    QByteArray samples;
    for (int i = 0; i < rate; ++i) {
        const qint16 v = qint16(8000 * ((i * 440 * 2 / rate) % 2 ? 1 : -1));
        samples.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
    }
    QByteArray wav("RIFF");
    auto put32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    auto put16 = [&wav](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    put32(36 + quint32(samples.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(quint32(samples.size()));
    return wav + samples;
}

// Names of the files in a folder that were opened or read since the watch began.
QStringList filesTouched(int watch)
{
    QStringList names;
    char buffer[4096];
    ssize_t n;
    while ((n = read(watch, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            names << QString::fromLocal8Bit(event->len ? event->name : "(the folder)");
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return names;
}

msgForm *shownNotice()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<msgForm *>(w); form && form->isVisible())
            return form;
    return nullptr;
}
} // namespace

QString BuildSettingsHost()
{
    return g_settingsHost;
}

class TstHostileAddresses : public QObject {
    Q_OBJECT
private slots:
    void everyUse_data();
    void everyUse();
    void playlistsNameNoLocalFile_data();
    void playlistsNameNoLocalFile();
};

void TstHostileAddresses::everyUse_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("stream"); // what reaches the media player
    QTest::addColumn<QString>("page");   // what reaches the pane and the opener

    const QString none;
    // Rows that do reach their users, so that an empty result below means refused.
    QTest::newRow("http reaches all") << "http://127.0.0.1:9/x" << "http://127.0.0.1:9/x" << "http://127.0.0.1:9/x";
    QTest::newRow("rtsp reaches the player only") << "rtsp://127.0.0.1:9/x" << "rtsp://127.0.0.1:9/x" << none;

    QTest::newRow("file:") << "file:///etc/passwd" << none << none;
    QTest::newRow("bare path") << "/etc/passwd" << none << none;
    QTest::newRow("fd:") << "fd://3" << none << none;
    QTest::newRow("fdclose:") << "fdclose://4" << none << none;
    QTest::newRow("av:") << "av://lavfi:sine" << none << none;
    QTest::newRow("edl:") << "edl://%20;/etc/passwd" << none << none;
    QTest::newRow("memory:") << "memory://x" << none << none;
    QTest::newRow("javascript:") << "javascript:alert(1)" << none << none;
    QTest::newRow("data:") << "data:text/html,<b>x</b>" << none << none;
    QTest::newRow("smb:") << "smb://host/share" << none << none;
    QTest::newRow("relative path") << "../../etc/passwd" << none << none;
    QTest::newRow("blanks and quotes") << "http://127.0.0.1:9/a b\" 'c' $(touch x)" << none << none;
    QTest::newRow("empty") << "" << none << none;
    QTest::newRow("100 KiB") << "http://127.0.0.1:9/" + QString(100 * 1024, QLatin1Char('x')) << none << none;
}

void TstHostileAddresses::everyUse()
{
    QFETCH(QString, address);
    QFETCH(QString, stream);
    QFETCH(QString, page);

    // The first download fails (the server has no file yet), so start-up
    // loads the local copy; a play request then retries through the clock's
    // minute handler, which downloads, loads and navigates the pane again.
    QFile::remove(localCopy());
    QVERIFY(QDir().mkpath(QFileInfo(localCopy()).path()));
    {
        QFile copy(localCopy());
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(settingsWith(address));
    }
    StaticWebServer server;
    QVERIFY(server.ok());
    g_settingsHost = server.host();

    ScriptedPlayer player;
    CurlDownloader downloader;
    ScriptedMessageBoxes boxes;
    boxes.answers = {MsgAnswer::OK, MsgAnswer::OK}; // yes to each update offer
    RecordingOpener opener;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0))};
    Program program{{player, downloader, boxes, opener, clock}};
    Form1 &form = program.form;

    form.Form_Load();
    QTRY_VERIFY_WITH_TIMEOUT(form.IsLoaded(), 30000);
    QCOMPARE(program.settings.SettingsReady(), false);
    QCOMPARE(boxes.asked.size(), 1); // the update offer was made, with the address in hand
    QCOMPARE(form.WebBrowser1->pendingUrl(), page);
    form.WebBrowser1->Navigate(QStringLiteral("about:blank#before-retry"));

    QVERIFY(server.writeFile("settingLumo.txt", settingsWith(address)));
    form.img_play_MouseDown(0, 0, 0, 0);
    QTRY_VERIFY_WITH_TIMEOUT(program.settings.SettingsReady(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(program.settings.busy(), false, 30000);
    QCOMPARE(boxes.asked.size(), 2);
    QCOMPARE(form.WebBrowser1->pendingUrl(), page); // the minute handler navigated again

    msgForm *notice = shownNotice();
    QVERIFY(notice);
    notice->Label1_Click();

    form.Menus()->tpgb_Click();
    form.Menus()->wldt_Click();

    // Each offer answered yes, and the notice clicked: three openings of a web address.
    const QStringList opened = page.isEmpty() ? QStringList() : QStringList{page, page, page};
    QCOMPARE(opener.opened, opened);
    QStringList urls;
    for (const QString &call : player.calls)
        if (call.startsWith(QLatin1String("url ")))
            urls << call.mid(4);
    const QStringList played{stream, stream, stream}; // the retry's play, then each channel
    QCOMPARE(urls, played);

    form.Form_QueryUnload();
    form.Form_Unload();
}

void TstHostileAddresses::playlistsNameNoLocalFile_data()
{
    // What the playlist at the stream address names; DIR is a folder with a
    // WAV file (tone.wav), a playlist (local.m3u) and a cue sheet (tone.cue)
    // naming it, FD a descriptor of the player's own process.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    const QByteArray m3u = "audio/x-mpegurl";
    QTest::newRow("m3u naming file:") << QByteArray("/a.m3u") << m3u << QByteArray("#EXTM3U\nfile://DIR/tone.wav\n");
    QTest::newRow("m3u naming a bare path") << QByteArray("/a.m3u") << m3u << QByteArray("DIR/tone.wav\n");
    QTest::newRow("m3u naming a relative path") << QByteArray("/a.m3u") << m3u << QByteArray("../../../../../../DIR/tone.wav\n");
    QTest::newRow("pls naming file:") << QByteArray("/a.pls") << QByteArray("audio/x-scpls")
                                      << QByteArray("[playlist]\nNumberOfEntries=1\nFile1=file://DIR/tone.wav\n");
    QTest::newRow("m3u naming fd:") << QByteArray("/a.m3u") << m3u << QByteArray("fd://FD\n");
    QTest::newRow("m3u naming fdclose:") << QByteArray("/a.m3u") << m3u << QByteArray("fdclose://FD\n");
    QTest::newRow("m3u naming edl:") << QByteArray("/a.m3u") << m3u << QByteArray("edl://DIR/tone.wav\n");
    QTest::newRow("m3u naming a local playlist") << QByteArray("/a.m3u") << m3u << QByteArray("file://DIR/local.m3u\n");
    QTest::newRow("m3u naming a local cue sheet") << QByteArray("/a.m3u") << m3u << QByteArray("DIR/tone.cue\n");
    QTest::newRow("m3u naming av:") << QByteArray("/a.m3u") << m3u << QByteArray("av://lavfi:sine=frequency=440\n");
    QTest::newRow("HLS naming local segments")
        << QByteArray("/live.m3u8") << QByteArray("application/vnd.apple.mpegurl")
        << QByteArray("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                      "#EXTINF:1.0,\nfile://DIR/tone.wav\n#EXTINF:1.0,\nDIR/tone.wav\n#EXT-X-ENDLIST\n");
}

void TstHostileAddresses::playlistsNameNoLocalFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    std::setlocale(LC_NUMERIC, "C");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = dir.path().toUtf8();
    const QList<QPair<QString, QByteArray>> files{
        {"tone.wav", toneWav()},
        {"local.m3u", "#EXTM3U\n" + folder + "/tone.wav\n"},
        {"tone.cue", "FILE \"tone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
    };
    for (const auto &[name, content] : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // One of the player's own descriptors: a pipe with a byte in it.
    int ends[2];
    QCOMPARE(pipe2(ends, O_CLOEXEC), 0);
    QCOMPARE(write(ends[1], "I", 1), ssize_t(1));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, dir.path().toLocal8Bit().constData(), IN_OPEN | IN_ACCESS) >= 0);

    LoopbackHttpServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    LoopbackHttpServer::Reply reply = LoopbackHttpServer::Reply::of(
        200, QByteArray(body).replace("DIR", folder).replace("FD", QByteArray::number(ends[0])));
    reply.extraHeaders = "Content-Type: " + type + "\r\n";
    server.setReply(path, reply);

    {
        StreamPlayer player({QStringLiteral("--output"), QStringLiteral("null")});
        QSignalSpy changes(&player, &MediaPlayer::PlayStateChange);
        QSignalSpy failed(&player, &MediaPlayer::PlaybackFailed);
        player.setAutoStart(false);
        player.setUrl(server.url(QString::fromUtf8(path)));
        player.play();
        // Twice through the playlist, every entry tried, or given up on as a
        // stream with nothing to play (an edit list of files not loaded).
        const auto attempts = [&] {
            return std::count_if(changes.cbegin(), changes.cend(), [](const QList<QVariant> &change) {
                return change.at(0).toInt() == int(PlayState::Transitioning);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT((attempts() >= 2 && player.playState() == PlayState::Waiting) || !failed.isEmpty(),
                                 20000);
        for (const QList<QVariant> &change : std::as_const(changes))
            QVERIFY(change.at(0).toInt() != int(PlayState::Playing) && change.at(0).toInt() != int(PlayState::Buffering));
        player.stop();
    }

    const QStringList touched = filesTouched(watch);
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(QLatin1Char(','))));
    QVERIFY2(fcntl(ends[0], F_GETFD) != -1, "the player closed the test's own descriptor");
    char byte = 0;
    QCOMPARE(read(ends[0], &byte, 1), ssize_t(1)); // and read nothing from it
    QCOMPARE(byte, 'I');
    close(watch);
    close(ends[0]);
    close(ends[1]);
}

int main(int argc, char *argv[])
{
    testsupport::XvfbDesktop desktop(testsupport::XvfbDesktop::WithTray);
    if (!desktop.isRunning()) {
        qCritical("no test desktop: %s", qPrintable(desktop.errorString()));
        return 1;
    }
    desktop.applyToThisProcess();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    TstHostileAddresses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostile_addresses.moc"
