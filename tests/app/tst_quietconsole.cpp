// The whole program on a machine with no sound server and no sound device,
// asked to play from the desktop's media controls: a normal run prints
// nothing on the console, though the sound libraries complain as they look for
// an output; with LUMO_DEBUG=1 what they and the player say comes through.
// A program that cannot start at all still says why.
#include "tests/support/IcecastStation.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/PlayerStage.h"
#include "tests/support/SettingsText.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XvfbDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <unistd.h>

using testsupport::PlayerProcess;
using testsupport::PlayerStage;
using testsupport::XvfbDesktop;

namespace {
const QString MprisName = QStringLiteral("org.mpris.MediaPlayer2.lumoplayer");
const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");

const QString EngineProgram = QStringLiteral(LUMO_BINARY_DIR "/bin/lumoplayer-engine");

// The watched file was opened since the last look.
bool opened(int watch)
{
    char events[4096];
    return read(watch, events, sizeof events) > 0;
}
} // namespace

class TstQuietConsole : public QObject {
    Q_OBJECT
private slots:
    void noSoundDeviceNothingPrinted_data();
    void noSoundDeviceNothingPrinted();
    void fatalMessageReachesTheConsole();
};

void TstQuietConsole::noSoundDeviceNothingPrinted_data()
{
    QTest::addColumn<bool>("debug");
    QTest::newRow("normal run") << false;
    QTest::newRow("LUMO_DEBUG=1") << true;
}

void TstQuietConsole::noSoundDeviceNothingPrinted()
{
    QFETCH(bool, debug);
    XvfbDesktop desktop(XvfbDesktop::WithTray);
    QVERIFY2(desktop.isRunning(), qPrintable(desktop.errorString()));
    PlayerStage stage;
    QVERIFY2(stage.ok(), qPrintable(stage.errorString()));
    IcecastStation &station = *stage.station;
    const QString watcherName = QStringLiteral("watcher ") + QLatin1String(QTest::currentDataTag());
    QDBusConnection watcher = QDBusConnection::connectToBus(stage.bus.address(), watcherName);
    const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(watcherName); });
    // Both channels on the station; no notice of today, no newer version.
    QVERIFY(stage.serve(stage.stationSettings()));

    // No sound server to reach, and ALSA with no card and no default device.
    QTemporaryDir sound;
    QFile alsa(sound.filePath("alsa.conf"));
    QVERIFY(alsa.open(QIODevice::WriteOnly));
    alsa.close();
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // The sound libraries read this file as they look for an output.
    QVERIFY(inotify_add_watch(watch, alsa.fileName().toLocal8Bit().constData(), IN_OPEN) >= 0);
    PlayerProcess player({.base = desktop.environment(),
                          .settingsHost = stage.settings.host(),
                          .busAddress = stage.bus.address(),
                          .program = QStringLiteral("lumoplayer_keys"),
                          .nullAudio = false,
                          .adjust = [&](QProcessEnvironment &env) {
                              env.insert("PULSE_SERVER", "unix:" + sound.filePath("no-pulse"));
                              env.insert("PIPEWIRE_REMOTE", sound.filePath("no-pipewire"));
                              env.insert("ALSA_CONFIG_PATH", alsa.fileName());
                              env.insert("JACK_NO_START_SERVER", "1");
                              if (debug)
                                  env.insert("LUMO_DEBUG", "1");
                          }});
    QVERIFY(player.start());
    QTRY_VERIFY_WITH_TIMEOUT(watcher.interface()->isServiceRegistered(MprisName), 20000);

    const QDBusMessage play = QDBusMessage::createMethodCall(MprisName, MprisPath,
                                                             "org.mpris.MediaPlayer2.Player", "Play");
    QCOMPARE(watcher.call(play).type(), QDBusMessage::ReplyMessage);
    // Play: the sound engine starts, finds no output it could open (ALSA
    // reads its configuration), and the request ends with it; the station is
    // not held.
    bool seen = false; // a look reads the events, so what it saw is kept
    QTRY_VERIFY_WITH_TIMEOUT(seen = seen || opened(watch), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!testsupport::childRuns(player.pid(), EngineProgram), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(station.listeners(IcecastStation::NetMount), 0, 5000);
    close(watch);

    const QDBusMessage quit = QDBusMessage::createMethodCall(MprisName, MprisPath, "org.mpris.MediaPlayer2", "Quit");
    watcher.asyncCall(quit);
    QVERIFY2(player.endsCleanly(15000), qPrintable(player.describe()));

    const QByteArray said = player.console();
    if (debug) {
        // What a normal run keeps quiet is there to be asked for.
        QVERIFY2(said.contains("ALSA lib") || said.contains("lumo"), said.left(2000).constData());
    } else {
        QCOMPARE(said, QByteArray());
    }
}

// No display to show anything on: the toolkit's fatal message ends the
// program, and it reaches the console under the program's name.
void TstQuietConsole::fatalMessageReachesTheConsole()
{
    PlayerProcess player({.program = QStringLiteral("lumoplayer_keys"), .adjust = [](QProcessEnvironment &env) {
                              env.insert("QT_QPA_PLATFORM", "xcb");
                              env.insert("DISPLAY", ":65000"); // nothing listens there
                          }});
    QVERIFY(player.start());
    QVERIFY(player.process().waitForFinished(30000));
    QVERIFY(player.process().exitStatus() == QProcess::CrashExit || player.process().exitCode() != 0);
    const QByteArray err = player.console();
    // The message first: the toolkit's warnings before it stay quiet.
    QVERIFY2(err.startsWith("lumoplayer: ") && err.contains("platform plugin"), err.constData());
}

QTEST_GUILESS_MAIN(TstQuietConsole)
#include "tst_quietconsole.moc"
