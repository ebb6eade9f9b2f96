// `cmake --install` into a temporary prefix lays out what a user's desktop
// needs, and the installed program starts from there: it finds its pictures
// and its plugins through the link on the PATH, answers on the session bus
// and ends cleanly.
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.lumoplayer");

bool mapped(qint64 pid, const QString &file)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(file.toUtf8());
}
} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private:
    QTemporaryDir prefix;

private slots:
    void initTestCase()
    {
        QVERIFY(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(LUMO_CMAKE_COMMAND),
                      {"--install", QStringLiteral(LUMO_BINARY_DIR), "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    void layout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "lib/lumoplayer/lumoplayer";
        QTest::newRow("pictures") << "lib/lumoplayer/res/form1_back.png";
        QTest::newRow("cursor") << "lib/lumoplayer/res/hand.cur";
        QTest::newRow("media plugin") << "lib/lumoplayer/plugins/liblumo_mpvplugin.so";
        QTest::newRow("guide page helper") << "lib/lumoplayer/lumoplayer-page";
        QTest::newRow("menu entry") << "share/applications/org.lumo.Player.desktop";
        QTest::newRow("AppStream") << "share/metainfo/org.lumo.Player.metainfo.xml";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("icon %d", size) << QStringLiteral("share/icons/hicolor/%1x%1/apps/org.lumo.Player.png").arg(size);
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/org.lumo.Player.svg";
    }
    void layout()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo::exists(prefix.filePath(path)), qPrintable(path));
    }

    void iconsHaveTheirSizes()
    {
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QImage icon(prefix.filePath(QStringLiteral("share/icons/hicolor/%1x%1/apps/org.lumo.Player.png").arg(size)));
            QCOMPARE(icon.size(), QSize(size, size));
        }
    }

    void programIsOnThePathAndNothingElse()
    {
        const QFileInfo link(prefix.filePath("bin/lumoplayer"));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.canonicalFilePath(), QFileInfo(prefix.filePath("lib/lumoplayer/lumoplayer")).canonicalFilePath());
        QCOMPARE(QDir(prefix.filePath("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 QStringList{"lumoplayer"});
        QVERIFY(!QFileInfo::exists(prefix.filePath("lib/lumoplayer/res/icons"))); // they live in the theme
    }

    void installedProgramStarts()
    {
        PrivateSessionBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
        QDBusConnection watcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("watcher"));
        QTemporaryDir home;
        QProcessEnvironment env = testsupport::playerEnvironment(QProcessEnvironment::systemEnvironment(), home.path());
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LUMO_MPV_OPTIONS", "ao=null");
        // The installed program asks the station's real server for its
        // settings: send that through a loopback port where nothing listens,
        // so the test stays on this machine and the fetch fails at once.
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::freeLoopbackPort());
        env.insert("http_proxy", nowhere);
        env.insert("HTTP_PROXY", nowhere);
        env.insert("all_proxy", nowhere);
        env.remove("no_proxy");
        env.remove("NO_PROXY");
        // The last good settings copy, as an earlier run would have kept it.
        QVERIFY(QDir().mkpath(home.path() + "/data/lumo/lumoplayer"));
        QFile copy(home.path() + "/data/lumo/lumoplayer/settingLumo.kk");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("[config]\r\nmmstp=http://127.0.0.1:9/fm.mp3\r\nmmswl=http://127.0.0.1:9/net.mp3\r\n"
                   "url=http://127.0.0.1:9/guide.html\r\ninivol=50\r\nsoftvol=1\r\n"
                   "softdownurl=http://127.0.0.1:9/setup.html\r\nnotice=x\r\n"
                   "noticeurl=http://127.0.0.1:9/notice.html\r\nnoticedate=2000-01-01\r\n[nb]\r\nnum=0\r\n");
        copy.close();
        QProcess player;
        player.setProcessEnvironment(env);
        player.start(prefix.filePath("bin/lumoplayer"), {});
        QVERIFY(player.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered(MprisName), 30000);

        // A play request loads the media plugin from the installed folder.
        const QString plugin = QFileInfo(prefix.filePath("lib/lumoplayer/plugins/liblumo_mpvplugin.so")).canonicalFilePath();
        QVERIFY(!mapped(player.processId(), plugin));
        watcher.asyncCall(QDBusMessage::createMethodCall(MprisName, "/org/mpris/MediaPlayer2",
                                                         "org.mpris.MediaPlayer2.Player", "Play"));
        QTRY_VERIFY_WITH_TIMEOUT(mapped(player.processId(), plugin), 20000);

        watcher.asyncCall(QDBusMessage::createMethodCall(MprisName, "/org/mpris/MediaPlayer2",
                                                         "org.mpris.MediaPlayer2", "Quit"));
        QVERIFY(player.waitForFinished(20000));
        QCOMPARE(player.exitStatus(), QProcess::NormalExit);
        QCOMPARE(player.exitCode(), 0);
        QCOMPARE(player.readAllStandardError(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
