// The play-state handler and the three display timers, over every state number
// the player may report, including ones outside the handled set.
#include <QtTest>

#include "tests/playback/PlaybackRig.h"
#include "tests/playback/ScriptedPlayer.h"

#include <QWidget>

class TstPlaybackStatus : public QObject {
    Q_OBJECT
private slots:
    void everyStateNumber_data();
    void everyStateNumber();
    void goesByTheEventNotAStaleState();
    void titleFromTheTitleEvents();
    void idleUntilFirstPlaying();
    void formatElapsed_data();
    void formatElapsed();
    void bufferingPercentage_data();
    void bufferingPercentage();
    void informationLineShowsSiteInCapitals();
    void displaysRestWhileTheWindowIsHidden();
};

void TstPlaybackStatus::everyStateNumber_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("label6");     // after a Buffering change, so "缓冲" means unchanged
    QTest::addColumn<bool>("buffering");     // Timerbuff running afterwards
    QTest::addColumn<bool>("playing");       // Timer2 and Timer4 running, title shown

    const QString unchanged = QStringLiteral("缓冲");
    QTest::newRow("0 undefined") << 0 << unchanged << false << false;
    QTest::newRow("1 stopped") << 1 << QStringLiteral("停止") << false << false;
    QTest::newRow("2 paused") << 2 << QStringLiteral("暂停") << false << false;
    QTest::newRow("3 playing") << 3 << QStringLiteral("正在播放") << false << true;
    QTest::newRow("4 scan forward") << 4 << unchanged << false << false;
    QTest::newRow("5 scan reverse") << 5 << unchanged << false << false;
    QTest::newRow("6 buffering") << 6 << QStringLiteral("缓冲") << true << false;
    QTest::newRow("7 waiting") << 7 << QStringLiteral("等待") << false << false;
    QTest::newRow("8 media ended") << 8 << unchanged << false << false;
    QTest::newRow("9 transitioning") << 9 << QStringLiteral("正在连接") << false << false;
    QTest::newRow("10 ready") << 10 << QStringLiteral("准备就绪") << false << false;
    QTest::newRow("11 reconnecting") << 11 << unchanged << false << false;
    QTest::newRow("-1 nonsense") << -1 << unchanged << false << false;
}

void TstPlaybackStatus::everyStateNumber()
{
    QFETCH(int, state);
    QFETCH(QString, label6);
    QFETCH(bool, buffering);
    QFETCH(bool, playing);

    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    A1.name(QStringLiteral("晨间新闻"));

    A1.enter(6);
    QVERIFY(rig.controller.Timerbuff()->isActive());
    QCOMPARE(rig.window.label6, QStringLiteral("缓冲"));

    A1.enter(state);
    QCOMPARE(rig.window.label6, label6);
    QCOMPARE(rig.controller.Timerbuff()->isActive(), buffering);
    QCOMPARE(rig.controller.Timer2()->isActive(), playing);
    QCOMPARE(rig.controller.Timer4()->isActive(), playing);
    QCOMPARE(rig.controller.MediaTitle(), playing ? QStringLiteral("标题：晨间新闻") : QString());
    QCOMPARE(rig.window.label5, playing ? QStringLiteral("标题：晨间新闻") : QStringLiteral("Init..ok"));
    QCOMPARE(rig.controller.nplay, qint16(0)); // the player's own changes never touch the request flag
}

// The state is the one the event carries: a player whose own answer is
// already another (it moved on meanwhile) is not asked.
void TstPlaybackStatus::goesByTheEventNotAStaleState()
{
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    A1.name(QStringLiteral("晨间新闻"));
    A1.state = PlayState::Stopped;
    emit A1.PlayStateChange(PlayState::Playing);
    QCOMPARE(rig.window.label6, QStringLiteral("正在播放"));
    QCOMPARE(rig.window.label5, QStringLiteral("标题：晨间新闻"));
    QVERIFY(rig.controller.Timer2()->isActive());
    A1.state = PlayState::Playing;
    emit A1.PlayStateChange(PlayState::Buffering);
    QCOMPARE(rig.window.label6, QStringLiteral("缓冲"));
    QVERIFY(rig.controller.Timerbuff()->isActive());
}

// MediaTitle is written when playing starts, from the name the player last
// gave for the stream it plays; names that come while it plays reach the
// information line at once.
void TstPlaybackStatus::titleFromTheTitleEvents()
{
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    rig.load(QStringLiteral("http://127.0.0.1:9/net.mp3"));
    rig.controller.play();
    A1.name(QStringLiteral("net.mp3")); // the stream's own name as it opens
    A1.enter(3);
    QCOMPARE(rig.window.label5, QStringLiteral("标题：net.mp3"));
    A1.name(QStringLiteral("旧节目")); // the station's title, a moment later
    QCOMPARE(rig.window.label5, QStringLiteral("标题：旧节目"));

    // A new stream that plays before it names anything: the title it
    // replaces stays, as when a title cannot be read.
    rig.controller.stop();
    rig.controller.play();
    rig.window.label5 = QStringLiteral("HTTP://LUMO.EXAMPLE/");
    A1.enter(3);
    QCOMPARE(rig.controller.MediaTitle(), QStringLiteral("标题：旧节目"));
    QCOMPARE(rig.window.label5, QStringLiteral("标题：旧节目"));
    QCOMPARE(rig.window.label6, QStringLiteral("正在播放"));

    // A name while it buffers is kept for when it plays again.
    A1.enter(6);
    rig.window.label5 = QStringLiteral("HTTP://LUMO.EXAMPLE/");
    A1.name(QStringLiteral("城市资讯"));
    QCOMPARE(rig.window.label5, QStringLiteral("HTTP://LUMO.EXAMPLE/"));
    A1.enter(3);
    QCOMPARE(rig.window.label5, QStringLiteral("标题：城市资讯"));

    // An empty name is a name.
    A1.name(QString());
    QCOMPARE(rig.window.label5, QStringLiteral("标题："));
}

void TstPlaybackStatus::idleUntilFirstPlaying()
{
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    QCOMPARE(rig.controller.Timer2()->objectName(), QStringLiteral("Timer2"));
    QCOMPARE(rig.controller.Timer2()->interval(), 100);
    QCOMPARE(rig.controller.Timer4()->objectName(), QStringLiteral("Timer4"));
    QCOMPARE(rig.controller.Timer4()->interval(), 3500);
    QCOMPARE(rig.controller.Timerbuff()->objectName(), QStringLiteral("Timerbuff"));
    QCOMPARE(rig.controller.Timerbuff()->interval(), 10);

    for (int s : {9, 10, 1, 7, 8})
        A1.enter(s);
    QVERIFY(!rig.controller.Timer2()->isActive());
    QVERIFY(!rig.controller.Timer4()->isActive());
    QVERIFY(!rig.controller.Timerbuff()->isActive());
    QCOMPARE(rig.window.label5, QStringLiteral("Init..ok"));

    // Once playing has been seen, the elapsed time and the information line
    // keep running through stops and failures.
    A1.enter(3);
    for (int s : {1, 8, 10})
        A1.enter(s);
    QVERIFY(rig.controller.Timer2()->isActive());
    QVERIFY(rig.controller.Timer4()->isActive());

    A1.position = 75.2;
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.label8, QStringLiteral("01:15"), 2000);
}

void TstPlaybackStatus::formatElapsed_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0.0 << "00:00";
    QTest::newRow("59.4") << 59.4 << "00:59";
    QTest::newRow("59.5 rounds to even 60") << 59.5 << "01:00";
    QTest::newRow("60.5 rounds to even 60") << 60.5 << "01:00";
    QTest::newRow("61.5 rounds to even 62") << 61.5 << "01:02";
    QTest::newRow("3725") << 3725.0 << "62:05";
    QTest::newRow("6000 three minute digits") << 6000.0 << "100:00";
    QTest::newRow("negative") << -3.0 << "00:00";
    QTest::newRow("not a number") << std::nan("") << "00:00";
}

void TstPlaybackStatus::formatElapsed()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatElapsed(seconds), text);
}

void TstPlaybackStatus::bufferingPercentage_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("text");
    QTest::newRow("45") << 45 << QStringLiteral("缓冲45%");
    QTest::newRow("100") << 100 << QStringLiteral("缓冲100%");
}

void TstPlaybackStatus::bufferingPercentage()
{
    QFETCH(int, progress);
    QFETCH(QString, text);
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    A1.buffering = progress;
    A1.enter(6);
    QCOMPARE(rig.window.label6, QStringLiteral("缓冲"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.label6, text, 1000);
    A1.enter(3);
    QVERIFY(!rig.controller.Timerbuff()->isActive());
}

void TstPlaybackStatus::informationLineShowsSiteInCapitals()
{
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    rig.controller.Timer4_Timer();
    QCOMPARE(rig.window.label5, QStringLiteral("HTTP://LUMO.EXAMPLE/"));
}

// Hidden, the window's elapsed time and buffering percentage are not read;
// shown again, both are current at once, without waiting for a tick.
void TstPlaybackStatus::displaysRestWhileTheWindowIsHidden()
{
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    PlaybackController &c = rig.controller;
    PlaybackWindow &w = rig.window;
    QWidget window;
    c.followDisplay(&window); // not shown yet
    A1.position = 75.2;
    A1.buffering = 45;
    A1.enter(3);
    A1.enter(6);
    QVERIFY(!c.Timer2()->isActive());
    QVERIFY(!c.Timerbuff()->isActive());
    QVERIFY(c.Timer4()->isActive()); // the information line is not the window's alone
    QCOMPARE(w.label6, QStringLiteral("缓冲"));
    QCOMPARE(w.label8, QStringLiteral("-")); // untouched

    window.show();
    QVERIFY(c.Timer2()->isActive());
    QVERIFY(c.Timerbuff()->isActive());
    QCOMPARE(w.label8, QStringLiteral("01:15"));
    QCOMPARE(w.label6, QStringLiteral("缓冲45%"));

    A1.enter(3);
    window.hide();
    QVERIFY(!c.Timer2()->isActive());
    QVERIFY(!c.Timerbuff()->isActive());
    A1.position = 3725;
    window.show();
    QCOMPARE(w.label8, QStringLiteral("62:05"));
    QVERIFY(c.Timer2()->isActive());
    QVERIFY(!c.Timerbuff()->isActive()); // buffering ended while hidden
}

QTEST_MAIN(TstPlaybackStatus)
#include "tst_playbackstatus.moc"
