// `cmake --install --strip` into a temporary prefix, as the Debian package is
// made, lays out what a user's desktop needs; the menu entry, the AppStream
// description, the manual page and the changelog pass the checks their
// readers make; the programs and plugins are stripped and hardened; and the
// installed program starts from there: it finds its pictures and its plugins
// through the link on the PATH, answers on the session bus and ends cleanly.
// The autostart entry lands where desktops read it for the prefix named at
// install time, and the uninstall takes everything back.
#include "tests/support/PlayerProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"
#include "Version.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using testsupport::PlayerProcess;

namespace {
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.lumoplayer");

struct Run {
    int exitCode = -1;
    QByteArray output; // standard output and error together
};

// Runs a checking tool to its end (bounded); a tool that cannot start fails plainly.
Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANWIDTH", "80");
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return {-1, program.toUtf8() + ": cannot be started"};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {-1, program.toUtf8() + ": did not end"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}
} // namespace

class TestInstall : public QObject {
    Q_OBJECT
private:
    QTemporaryDir prefix;
    QTemporaryDir work;
    const QString manifest = work.filePath("install_manifest.txt");

private slots:
    void initTestCase()
    {
        QVERIFY(prefix.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(LUMO_CMAKE_COMMAND),
                      {"--install", QStringLiteral(LUMO_BINARY_DIR), "--prefix", prefix.path(), "--strip"});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        // The install's list of what it made, before another install in this
        // build folder writes its own.
        QFile::remove(manifest);
        QVERIFY(QFile::copy(QStringLiteral(LUMO_BINARY_DIR "/install_manifest.txt"), manifest));
    }

    void layout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "lib/lumoplayer/lumoplayer";
        QTest::newRow("pictures") << "share/lumoplayer/res/form1_back.png";
        QTest::newRow("cursor") << "share/lumoplayer/res/hand.cur";
        QTest::newRow("sound engine") << "lib/lumoplayer/lumoplayer-engine";
        QTest::newRow("sound engine's FFmpeg module") << "lib/lumoplayer/plugins/liblumo_ffmpegfeed.so";
        QTest::newRow("guide page helper") << "lib/lumoplayer/lumoplayer-page";
        QTest::newRow("menu entry") << "share/applications/org.lumo.Player.desktop";
        QTest::newRow("AppStream") << "share/metainfo/org.lumo.Player.metainfo.xml";
        QTest::newRow("manual page") << "share/man/man1/lumoplayer.1.gz";
        QTest::newRow("copyright") << "share/doc/lumoplayer/copyright";
        QTest::newRow("changelog") << "share/doc/lumoplayer/changelog.Debian.gz";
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
        QVERIFY(!QFileInfo::exists(prefix.filePath("share/lumoplayer/res/icons"))); // they live in the theme
    }

    // The pictures are installed once, under share/; the program finds them
    // beside itself through a relative link, so the tree can move.
    void picturesAreLinkedBesideTheProgram()
    {
        const QFileInfo link(prefix.filePath("lib/lumoplayer/res"));
        QVERIFY(link.isSymLink());
        QCOMPARE(link.symLinkTarget(), QFileInfo(prefix.filePath("share/lumoplayer/res")).canonicalFilePath());
        QVERIFY(std::filesystem::read_symlink(link.filePath().toStdString()).is_relative());
    }

    // Each installed description passes the check of the program that reads
    // it: any error or warning (desktop-file-validate and man print nothing
    // when all is well) fails.
    void descriptionsPassTheirReadersChecks_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("silent");
        QTest::newRow("menu entry") << "desktop-file-validate"
            << QStringList{prefix.filePath("share/applications/org.lumo.Player.desktop")} << true;
        QTest::newRow("AppStream") << "appstreamcli"
            << QStringList{"validate", "--no-net", prefix.filePath("share/metainfo/org.lumo.Player.metainfo.xml")} << false;
        QTest::newRow("manual page") << "sh"
            << QStringList{"-c", "man --warnings -E UTF-8 -l \"$1\" > /dev/null", "sh",
                           prefix.filePath("share/man/man1/lumoplayer.1.gz")} << true;
    }
    void descriptionsPassTheirReadersChecks()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(bool, silent);
        const Run check = run(program, arguments);
        QVERIFY2(check.exitCode == 0, check.output.constData());
        if (silent)
            QVERIFY2(check.output.isEmpty(), check.output.constData());
    }

    // The autostart entry, asked for at install time: it lands where desktops
    // look for it ($XDG_CONFIG_DIRS/autostart) for the prefix named then,
    // whatever the build was configured with, and passes the menu entry's
    // check. An ordinary install leaves it out.
    void autostartEntryGoesWhereDesktopsLook_data()
    {
        QTest::addColumn<QString>("installPrefix");
        QTest::addColumn<QString>("entry"); // under DESTDIR
        QTest::newRow("/usr: /etc/xdg") << "/usr" << "etc/xdg/autostart/org.lumo.Player.desktop";
        QTest::newRow("/usr/: /etc/xdg") << "/usr/" << "etc/xdg/autostart/org.lumo.Player.desktop";
        QTest::newRow("/usr/local: its own etc") << "/usr/local" << "usr/local/etc/xdg/autostart/org.lumo.Player.desktop";
        QTest::newRow("/opt/lumo: /etc/opt") << "/opt/lumo" << "etc/opt/lumo/xdg/autostart/org.lumo.Player.desktop";
    }
    void autostartEntryGoesWhereDesktopsLook()
    {
        QFETCH(QString, installPrefix);
        QFETCH(QString, entry);
        QVERIFY(!QFileInfo::exists(prefix.filePath("etc"))); // not in an ordinary install
        QTemporaryDir destdir;
        QVERIFY(destdir.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DESTDIR", destdir.path());
        install.setProcessEnvironment(env);
        install.start(QStringLiteral(LUMO_CMAKE_COMMAND), {"--install", QStringLiteral(LUMO_BINARY_DIR), "--prefix",
                                                           installPrefix, "--component", "autostart"});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        QVERIFY2(QFileInfo(destdir.filePath(entry)).isFile(), qPrintable(entry));
        const Run check = run("desktop-file-validate", {destdir.filePath(entry)});
        QVERIFY2(check.exitCode == 0 && check.output.isEmpty(), check.output.constData());
    }

    // The changelog's latest entry is for this version of the program (a new
    // version needs an entry), with a packaging revision after it.
    void changelogNamesThisVersion()
    {
        const Run unpacked = run("gzip", {"-dc", prefix.filePath("share/doc/lumoplayer/changelog.Debian.gz")});
        QVERIFY2(unpacked.exitCode == 0, unpacked.output.constData());
        const Run version = run("dpkg-parsechangelog", {"-l", "-", "-S", "Version"}, unpacked.output);
        QVERIFY2(version.exitCode == 0, version.output.constData());
        QVERIFY2(version.output.startsWith(QByteArray(LumoVersion) + '-'), version.output.constData());
    }

    // What Debian asks of every program it ships: no symbols or compiler notes
    // left, relocations read-only and resolved at start, a stack protector, a
    // position-independent program, and the player's string and memory calls
    // checked.
    void binariesAreStrippedAndHardened_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("program");
        QTest::addColumn<bool>("fortified");
        QTest::newRow("player") << "lib/lumoplayer/lumoplayer" << true << true;
        QTest::newRow("download helper") << "lib/lumoplayer/lumoplayer-fetch" << true << false;
        QTest::newRow("guide page helper") << "lib/lumoplayer/lumoplayer-page" << true << true;
        QTest::newRow("sound engine") << "lib/lumoplayer/lumoplayer-engine" << true << false;
        QTest::newRow("sound engine's FFmpeg module") << "lib/lumoplayer/plugins/liblumo_ffmpegfeed.so" << false << false;
        QTest::newRow("guide page plugin") << "lib/lumoplayer/plugins/liblumo_webpane.so" << false << false;
    }
    void binariesAreStrippedAndHardened()
    {
        QFETCH(QString, path);
        QFETCH(bool, program);
        QFETCH(bool, fortified);
        const Run elf = run("readelf", {"--wide", "--file-header", "--section-headers", "--program-headers",
                                        "--dynamic", "--dyn-syms", prefix.filePath(path)});
        QVERIFY2(elf.exitCode == 0, elf.output.constData());
        const QString text = QString::fromUtf8(elf.output);
        QVERIFY2(!text.contains(QLatin1String(" .symtab ")), "not stripped");
        QVERIFY2(!text.contains(QLatin1String(" .comment ")), "compiler notes left");
        QVERIFY2(text.contains(QLatin1String("GNU_RELRO")), "no read-only relocations");
        QVERIFY2(text.contains(QLatin1String("BIND_NOW")), "no immediate binding");
        QVERIFY2(text.contains(QLatin1String("__stack_chk_fail")), "no stack protector");
        if (program)
            QVERIFY2(text.contains(QLatin1String("Position-Independent Executable")), "not position-independent");
        if (fortified && LUMO_FORTIFIED)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral(" __\\w+_chk@"))), "no checked calls");
    }

    void installedProgramStarts()
    {
        PrivateSessionBus bus;
        QVERIFY2(bus.ok(), qPrintable(bus.errorString()));
        QDBusConnection watcher = QDBusConnection::connectToBus(bus.address(), QStringLiteral("watcher"));
        // The installed program asks the station's real server for its
        // settings: send that through a loopback port where nothing listens,
        // so the test stays on this machine and the fetch fails at once.
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(testsupport::freeLoopbackPort());
        PlayerProcess player({.busAddress = bus.address(),
                              .program = prefix.filePath("bin/lumoplayer"),
                              .adjust = [&](QProcessEnvironment &env) {
                                  env.insert("QT_QPA_PLATFORM", "offscreen");
                                  env.insert("http_proxy", nowhere);
                                  env.insert("HTTP_PROXY", nowhere);
                                  env.insert("all_proxy", nowhere);
                                  env.remove("no_proxy");
                                  env.remove("NO_PROXY");
                              }});
        // The last good settings copy, as an earlier run would have kept it.
        QVERIFY(QDir().mkpath(player.home() + "/data/lumo/lumoplayer"));
        QFile copy(player.home() + "/data/lumo/lumoplayer/settingLumo.kk");
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(testsupport::quietSettings());
        copy.close();
        QVERIFY(player.start());
        QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered(MprisName), 30000);

        // A play request starts the sound engine from the installed folder.
        const QString engine = QFileInfo(prefix.filePath("lib/lumoplayer/lumoplayer-engine")).canonicalFilePath();
        QVERIFY(!testsupport::childRuns(player.pid(), engine));
        watcher.asyncCall(QDBusMessage::createMethodCall(MprisName, "/org/mpris/MediaPlayer2",
                                                         "org.mpris.MediaPlayer2.Player", "Play"));
        QTRY_VERIFY_WITH_TIMEOUT(testsupport::childRuns(player.pid(), engine), 20000);

        watcher.asyncCall(QDBusMessage::createMethodCall(MprisName, "/org/mpris/MediaPlayer2",
                                                         "org.mpris.MediaPlayer2", "Quit"));
        QVERIFY2(player.endsCleanly(20000), qPrintable(player.describe()));
        QCOMPARE(player.console(), QByteArray());
    }

    // Last: the uninstall takes back every file and link the install made,
    // and the player's own folders; shared folders may stay, empty.
    void uninstallTakesItAllBack()
    {
        const Run uninstall = run(QStringLiteral(LUMO_CMAKE_COMMAND),
                                  {"-DLUMO_MANIFEST=" + manifest, "-P", QStringLiteral(LUMO_BINARY_DIR "/packaging/uninstall.cmake")});
        QVERIFY2(uninstall.exitCode == 0, uninstall.output.constData());
        QStringList left;
        QDirIterator it(prefix.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            left << it.next();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        for (const char *own : {"lib/lumoplayer", "share/lumoplayer", "share/doc/lumoplayer"})
            QVERIFY2(!QFileInfo::exists(prefix.filePath(QLatin1String(own))), own);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
