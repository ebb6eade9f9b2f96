// The player the program holds: idle, it has no libmpv in the process; the
// first play loads the plugin, hands over what was set, and plays; what the
// engine reports (states, titles, a play that cannot succeed) reaches the
// program through it.
#include "tests/support/IcecastStation.h"
#include "platform/media/LazyMediaPlayer.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
bool libmpvMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv.so");
}

QString pluginPath()
{
    return QStringLiteral(LUMO_TEST_PLUGIN_DIR "/liblumo_mpvplugin.so");
}
}

class TstLazyMediaPlayer : public QObject {
    Q_OBJECT
private slots:
    void loadsEngineOnFirstPlay();
    void preparesOnAHintWithoutPlaying();
    void forwardsAPlayThatCannotSucceed();
    void missingPluginLeavesPlayerQuiet();
};

void TstLazyMediaPlayer::loadsEngineOnFirstPlay()
{
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    QVERIFY(station.setTitle(QString::fromLatin1(IcecastStation::NetMount), QStringLiteral("午间新闻")));

    LazyMediaPlayer player({QStringLiteral("ao=null")});
    player.setPluginPath(pluginPath());
    QSignalSpy changes(&player, &MediaPlayer::PlayStateChange);
    QSignalSpy titles(&player, &MediaPlayer::TitleChange);
    player.setAutoStart(false);
    player.setVolume(35);
    player.setUrl(station.url(QString::fromLatin1(IcecastStation::NetMount)));
    QCOMPARE(player.playState(), PlayState::Ready);
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QVERIFY(!player.isLoaded());
    QVERIFY(!libmpvMapped());
    QCOMPARE(station.listeners(QString::fromLatin1(IcecastStation::NetMount)), 0);

    // The address set again, as a play request does, still opens nothing.
    player.setUrl(station.url(QString::fromLatin1(IcecastStation::NetMount)));
    QVERIFY(!player.isLoaded());

    player.play();
    QVERIFY2(player.isLoaded(), qPrintable(player.errorString()));
    QVERIFY(libmpvMapped());
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, 10000);
    QCOMPARE(player.volume(), 35);
    QCOMPARE(player.url(), station.url(QString::fromLatin1(IcecastStation::NetMount)));
    QTRY_COMPARE_WITH_TIMEOUT(player.getItemInfo(QStringLiteral("Title")).value_or(QString()),
                              QStringLiteral("午间新闻"), 6000);
    QVERIFY(player.currentPosition() > 0);
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), QStringLiteral("午间新闻"));
    QList<int> states;
    for (const QList<QVariant> &change : changes)
        states.append(change.at(0).toInt());
    // Each change once, in order, whoever raised it.
    QCOMPARE(states.mid(0, 3), (QList<int>{int(PlayState::Ready), int(PlayState::Stopped), int(PlayState::Transitioning)}));
    QCOMPARE(states.last(), int(PlayState::Playing));
    QCOMPARE(states.size(), QSet<int>(states.begin(), states.end()).size());

    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    player.close();
    QVERIFY(player.url().isEmpty());
}

// The tray menu opening is a hint: the engine is made beforehand on a worker
// thread, and nothing a listener of the player sees changes until the play.
void TstLazyMediaPlayer::preparesOnAHintWithoutPlaying()
{
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    const QString url = station.url(QString::fromLatin1(IcecastStation::NetMount));

    LazyMediaPlayer player({QStringLiteral("ao=null")});
    player.setPluginPath(pluginPath());
    player.setAutoStart(false);
    player.setVolume(20);
    player.setUrl(url);
    player.stop();
    QSignalSpy changes(&player, &MediaPlayer::PlayStateChange);
    QSignalSpy prepared(&player, &LazyMediaPlayer::prepared);

    player.prepare();
    player.prepare(); // a second hint while the first loads changes nothing
    QVERIFY(player.isPreparing());
    QVERIFY(prepared.wait(30000));
    QVERIFY2(player.isLoaded(), qPrintable(player.errorString()));
    QVERIFY(!player.isPreparing());
    QCOMPARE(prepared.count(), 1);
    QVERIFY(changes.isEmpty());
    QCOMPARE(player.playState(), PlayState::Stopped);
    QCOMPARE(player.volume(), 20);
    QCOMPARE(player.url(), url);
    QCOMPARE(station.listeners(QString::fromLatin1(IcecastStation::NetMount)), 0);

    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(player.playState(), PlayState::Playing, 10000);
    player.prepare(); // the engine exists: nothing to do
    QVERIFY(!player.isPreparing());
    player.stop();
}

// A sound server that is not there: the engine's verdict that the play cannot
// succeed reaches the program, after the state it leaves the player in.
void TstLazyMediaPlayer::forwardsAPlayThatCannotSucceed()
{
    IcecastStation station;
    QVERIFY2(station.ok(), qPrintable(station.errorString()));
    QTemporaryDir nowhere;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:" + nowhere.path().toUtf8() + "/no-server");
    const auto restore = qScopeGuard([saved] {
        saved.isNull() ? qunsetenv("PULSE_SERVER") : qputenv("PULSE_SERVER", saved);
    });

    LazyMediaPlayer player({QStringLiteral("ao=pulse")});
    player.setPluginPath(pluginPath());
    player.setAutoStart(false);
    player.setUrl(station.url(QString::fromLatin1(IcecastStation::NetMount)));
    QSignalSpy failed(&player, &MediaPlayer::PlaybackFailed);
    std::optional<PlayState> stateWhenFailed;
    connect(&player, &MediaPlayer::PlaybackFailed, this, [&] { stateWhenFailed = player.playState(); });
    player.play();
    QVERIFY(failed.wait(15000));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(stateWhenFailed, std::optional(PlayState::Ready));
    QTRY_COMPARE_WITH_TIMEOUT(station.listeners(QString::fromLatin1(IcecastStation::NetMount)), 0, 5000);
}

void TstLazyMediaPlayer::missingPluginLeavesPlayerQuiet()
{
    LazyMediaPlayer player({QStringLiteral("ao=null")});
    player.setPluginPath(QStringLiteral(LUMO_TEST_PLUGIN_DIR "/no-such-plugin.so"));
    player.setAutoStart(false);
    player.setUrl(QStringLiteral("http://127.0.0.1:9/fm.mp3"));
    QSignalSpy prepared(&player, &LazyMediaPlayer::prepared);
    QSignalSpy failed(&player, &MediaPlayer::PlaybackFailed);
    player.prepare();
    QVERIFY(prepared.wait(30000));
    QVERIFY(!player.isLoaded());
    QVERIFY(failed.isEmpty()); // a hint is no request
    player.play();
    QVERIFY(!player.isLoaded());
    QVERIFY(!player.errorString().isEmpty());
    QCOMPARE(player.playState(), PlayState::Ready);
    QCOMPARE(failed.count(), 1); // without the engine nothing can play
    player.play(); // tried once only
    player.stop();
    QCOMPARE(player.playState(), PlayState::Stopped);
    QCOMPARE(player.currentPosition(), 0.0);
    QVERIFY(!player.getItemInfo(QStringLiteral("Title")).has_value());
}

QTEST_GUILESS_MAIN(TstLazyMediaPlayer)
#include "tst_lazymediaplayer.moc"
