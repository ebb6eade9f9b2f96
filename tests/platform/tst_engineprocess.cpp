// The engine's process as the program lives with it: idle in the tray there is
// none; a hint that a play may come starts it without playing; a play uses it;
// a stop ends it, so that all it held leaves memory, and the next play is as
// quick as the first. A missing engine leaves the player quiet.
#include "tests/support/IcecastStation.h"
#include "tests/support/PrivateSoundServer.h"
#include "platform/media/StreamPlayer.h"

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
// A station just started may fail the first attempts (seen: the engine's
// pipeline stopping "not-linked" at its first listeners); the back-off tries
// again after up to 4, then 8 s.
constexpr int PlayingTimeout = 20000;
}

class TstEngineProcess : public QObject {
    Q_OBJECT
private slots:
    void engineOnlyWhilePlaying();
    void preparesOnAHintWithoutPlaying();
    void soundServerMetOnTheHint_data();
    void soundServerMetOnTheHint();
    void missingEngineLeavesPlayerQuiet();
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
    QTRY_VERIFY_WITH_TIMEOUT(sound.clients().contains(QStringLiteral("lumoplayer")), 10000);
    QVERIFY(!sound.playing());
    if (restarted) {
        QVERIFY2(sound.restart(), qPrintable(sound.errorString()));
        QVERIFY(!sound.clients().contains(QStringLiteral("lumoplayer")));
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

QTEST_GUILESS_MAIN(TstEngineProcess)
#include "tst_engineprocess.moc"
