// The engine's process as the program lives with it: idle in the tray there is
// none; a hint that a play may come starts it without playing; a play uses it;
// a stop ends it, so that all it held leaves memory, and the next play is as
// quick as the first. A missing engine leaves the player quiet.
#include "tests/support/IcecastStation.h"
#include "tests/support/PrivateSoundServer.h"
#include "platform/media/StreamPlayer.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {
QStringList silent()
{
    return {QStringLiteral("--output"), QStringLiteral("null")};
}
QString net(const IcecastStation &station)
{
    return station.url(QString::fromLatin1(IcecastStation::NetMount));
}
// An attempt that fails on a loaded machine is tried again after up to 4,
// then 8 s (the player's back-off).
constexpr int PlayingTimeout = 20000;
// The name the sound server knows the player by.
const QString kClientName = QStringLiteral("Lumo网络电台");
}

class TstEngineProcess : public QObject {
    Q_OBJECT
private slots:
    void engineOnlyWhilePlaying();
    void preparesOnAHintWithoutPlaying();
    void soundServerMetOnTheHint_data();
    void soundServerMetOnTheHint();
    void missingEngineLeavesPlayerQuiet();
    void streamKnownToTheMixer();
    void frozenSoundServerIsAFailedAttempt();
};

void TstEngineProcess::engineOnlyWhilePlaying()
{
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    QVERIFY(station.setTitle(QString::fromLatin1(IcecastStation::NetMount), QStringLiteral("午间新闻")));

    StreamPlayer player(silent());
    QSignalSpy changes(&player, &MediaPlayer::PlayStateChange);
    player.setAutoStart(false);
    player.setVolume(35);
    player.setUrl(net(station));
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(!player.engineRunning());
    QCOMPARE(station.listeners(QString::fromLatin1(IcecastStation::NetMount)), 0);

    for (int round = 0; round < 2; ++round) {
        player.play();
        QVERIFY(player.engineRunning());
        QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, PlayingTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(player.getItemInfo(QStringLiteral("Title")).value_or(QString()),
                                  QStringLiteral("午间新闻"), 6000);
        QCOMPARE(player.volume(), 35);
        player.stop();
        QCOMPARE(player.playState(), PlayState::Stopped);
        // Released after the stop: the engine's process ends, and the station
        // no longer counts the player.
        QTRY_VERIFY_WITH_TIMEOUT(!player.engineRunning(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(station.listeners(QString::fromLatin1(IcecastStation::NetMount)), 0, 5000);
    }
    player.close();
    QVERIFY(player.url().isEmpty());
}

// The tray menu opening is a hint: the engine starts beforehand, and nothing
// a listener of the player sees changes until the play.
void TstEngineProcess::preparesOnAHintWithoutPlaying()
{
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    StreamPlayer player(silent());
    player.setAutoStart(false);
    player.setUrl(net(station));
    player.stop();
    QSignalSpy changes(&player, &MediaPlayer::PlayStateChange);

    player.prepare();
    player.prepare(); // a second hint changes nothing
    QVERIFY(player.engineRunning());
    QTest::qWait(300);
    QVERIFY(changes.isEmpty());
    QCOMPARE(player.playState(), PlayState::Stopped);
    QCOMPARE(station.listeners(QString::fromLatin1(IcecastStation::NetMount)), 0);

    // The play request sets the address again, as the controller does: the
    // engine started on the hint is the one that plays.
    player.setUrl(net(station));
    QVERIFY(player.engineRunning());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, PlayingTimeout);
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.engineRunning(), 5000);
}

void TstEngineProcess::soundServerMetOnTheHint_data()
{
    QTest::addColumn<bool>("restarted"); // the sound server restarts between the hint and the play
    QTest::newRow("the same server") << false;
    QTest::newRow("a server restarted since") << true;
}

// On the hint the engine connects to the sound server, so that the play does
// not wait for it; should the server have gone since (a desktop's sound server
// restarting), the play connects anew and is heard.
void TstEngineProcess::soundServerMetOnTheHint()
{
    QFETCH(bool, restarted);
    PrivateSoundServer sound;
    QVERIFY2(sound.ok(), qPrintable(sound.errorString()));
    sound.applyToThisProcess();
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    StreamPlayer player; // to the desktop's sound output
    player.setAutoStart(false);
    player.setUrl(net(station));
    player.stop();
    QSignalSpy failed(&player, &MediaPlayer::PlaybackFailed);

    player.prepare();
    QTRY_VERIFY_WITH_TIMEOUT(sound.clients().contains(kClientName), 10000);
    QVERIFY(!sound.playing());
    if (restarted) {
        QVERIFY2(sound.restart(), qPrintable(sound.errorString()));
        QVERIFY(!sound.clients().contains(kClientName));
    }
    player.setUrl(net(station));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, PlayingTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(sound.playing(), 5000);
    QVERIFY(failed.isEmpty());
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.engineRunning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!sound.playing(), 5000);
}

void TstEngineProcess::missingEngineLeavesPlayerQuiet()
{
    StreamPlayer player(silent());
    player.setEngineProgram(QStringLiteral("/nonexistent/lumoplayer-engine"));
    player.setAutoStart(false);
    player.setUrl(QStringLiteral("http://127.0.0.1:9/fm.mp3"));
    QSignalSpy failed(&player, &MediaPlayer::PlaybackFailed);
    player.prepare(); // a hint is no request
    QVERIFY(failed.isEmpty());
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000); // without the engine nothing can play
    QCOMPARE(player.playState(), PlayState::Ready);
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QCOMPARE(player.currentPosition(), 0.0);
    QVERIFY(!player.getItemInfo(QStringLiteral("Title")).has_value());
}

// The stream as the desktop's mixer lists it: the player's name, icon and
// role, the channel and its title as the stream's name, the knob's volume;
// a volume set in the mixer is the player's from then on.
void TstEngineProcess::streamKnownToTheMixer()
{
    PrivateSoundServer sound;
    QVERIFY2(sound.ok(), qPrintable(sound.errorString()));
    sound.applyToThisProcess();
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    QVERIFY(station.setTitle(QString::fromLatin1(IcecastStation::NetMount), QStringLiteral("午间新闻")));
    StreamPlayer player;
    QSignalSpy volumes(&player, &MediaPlayer::VolumeChange);
    player.setAutoStart(false);
    player.setVolume(50);
    player.setStreamName(QStringLiteral("网络电台"));
    player.setUrl(net(station));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sound.playing(), 5000);
    for (const char *property : {"application.name = \"Lumo网络电台\"", "application.icon_name = \"org.lumo.Player\"",
                                 "media.role = \"music\"", "media.name = \"网络电台 - 午间新闻\""}) {
        QTRY_VERIFY2_WITH_TIMEOUT(sound.sinkInputs().contains(QString::fromUtf8(property)),
                                  qPrintable(property + QStringLiteral(" not in:\n") + sound.sinkInputs()), 5000);
    }
    // The knob's 50 is the stream's 50 % (the server's scale is cubic too).
    QVERIFY2(sound.sinkInputs().contains(QStringLiteral("/  50% /")), qPrintable(sound.sinkInputs()));
    QVERIFY(volumes.isEmpty());

    player.setVolume(35);
    QTRY_VERIFY2_WITH_TIMEOUT(sound.sinkInputs().contains(QStringLiteral("/  35% /")), qPrintable(sound.sinkInputs()), 5000);
    QVERIFY(sound.setStreamVolume(70));
    QVERIFY(volumes.wait(5000));
    QCOMPARE(volumes.last().at(0).toInt(), 70);
    QCOMPARE(player.volume(), 70);
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!sound.playing(), 5000);
}

// The sound server stops (SIGSTOP) under a playing stream: the sound stands
// still, nothing tells. Within 10 s the player no longer says it plays; once
// the server goes on, it plays again by itself.
void TstEngineProcess::frozenSoundServerIsAFailedAttempt()
{
    PrivateSoundServer sound;
    QVERIFY2(sound.ok(), qPrintable(sound.errorString()));
    sound.applyToThisProcess();
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    StreamPlayer player;
    player.setAutoStart(false);
    player.setUrl(net(station));
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sound.playing(), 5000);
    sound.freeze(true);
    auto thaw = qScopeGuard([&sound] { sound.freeze(false); });
    QElapsedTimer since;
    since.start();
    QTRY_VERIFY_WITH_TIMEOUT(player.playState() != PlayState::Playing, 10000);
    QVERIFY2(since.elapsed() < 10000, qPrintable(QString::number(since.elapsed())));
    thaw.dismiss();
    sound.freeze(false);
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(sound.playing(), 5000);
    player.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!player.engineRunning(), 5000);
}

QTEST_GUILESS_MAIN(TstEngineProcess)
#include "tst_engineprocess.moc"
