// The tray and channel menus: their items, and what each item asks of the
// playback controller or the main window.
#include <QAction>
#include <QMenu>
#include <QtTest>

#include "platform/desktop/AppPaths.h"
#include "playback/fmenu.h"
#include "tests/playback/PlaybackRig.h"
#include "tests/playback/RecordingHost.h"
#include "tests/playback/ScriptedPlayer.h"

// Qt Test pairs each slot with the `_data` slot of the same name and runs it once per row, so
// column names and types there must match the QFETCH lines. Every run builds its own player, rig
// and menus, so no row depends on another.
class TstFmenu : public QObject {
    Q_OBJECT
private slots:
    void menusHoldTheirItems();
    void trayItems_data();
    void trayItems();
    void channelSwitch_data();
    void channelSwitch();
};

namespace {
// Compared only as text: ScriptedPlayer stores an address and opens nothing. The two must differ,
// because twoChannels picks the channel by comparing with FmUrl.
const QString FmUrl = QStringLiteral("http://127.0.0.1:1/fm.mp3");
const QString NetUrl = QStringLiteral("http://127.0.0.1:1/net.mp3");

// Searches by object name, not by the visible text, and gives null when no action matches.
QAction *item(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// Settings that name both channels, with `current`'s channel current (none
// when it is empty: no load has made one current yet).
void twoChannels(PlaybackRig &rig, const QString &current)
{
    rig.station.FmStreamUrl = FmUrl;
    rig.station.NetStreamUrl = NetUrl;
    if (!current.isEmpty())
        rig.controller.makeCurrent(current == FmUrl ? Channel::Fm : Channel::Net);
}
} // namespace

void TstFmenu::menusHoldTheirItems()
{
    // Declaration order matters: the rig keeps using the player and the menus use the controller
    // and host, so what is used is declared first and destroyed last.
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    RecordingHost host;
    fmenu f(rig.controller, host);
    QCOMPARE(f.objectName(), QStringLiteral("fmenu"));
    QVERIFY(!f.isVisible());

    // The lists are compared whole, so a moved, missing or extra item fails as well as a renamed
    // one. Each entry is the object name, a space, then the text.
    const QList<QPair<QMenu *, QStringList>> menus = {
        {f.menu(), {"about 关于", "stopb 停止", "playb 播放", "openb 显示", "unloadb 退出"}},
        {f.channel(), {"wldt 网络电台", "tpgb 调频广播"}},
    };
    for (const auto &[menu, expected] : menus) {
        QStringList got;
        for (QAction *a : menu->actions()) {
            got << a->objectName() + QLatin1Char(' ') + a->text();
            QVERIFY(!a->isCheckable());
            QVERIFY(a->isEnabled());
            QVERIFY(a->isVisible());
        }
        QCOMPARE(got, expected);
    }
    QCOMPARE(f.menu()->objectName(), QStringLiteral("menu"));
    QCOMPARE(f.channel()->objectName(), QStringLiteral("channel"));
    // Building the menus must not by itself ask anything of the window or the player.
    QVERIFY(host.calls.isEmpty());
    QVERIFY(A1.calls.isEmpty());
}

void TstFmenu::trayItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("playingBefore");
    QTest::addColumn<QStringList>("windowCalls");
    QTest::addColumn<QStringList>("playerCalls");
    QTest::newRow("about") << "about" << false << QStringList{"about"} << QStringList{};
    QTest::newRow("stop") << "stopb" << true << QStringList{} << QStringList{"stop"};
    QTest::newRow("stop with nothing playing") << "stopb" << false << QStringList{} << QStringList{};
    QTest::newRow("play") << "playb" << false << QStringList{} << QStringList{"url " + NetUrl, "play"};
    // A request already in force makes play do nothing, so no second "url" or "play" is expected.
    QTest::newRow("play while playing") << "playb" << true << QStringList{} << QStringList{};
    QTest::newRow("show") << "openb" << false << QStringList{"show"} << QStringList{};
    QTest::newRow("exit") << "unloadb" << false << QStringList{"exit"} << QStringList{};
}

void TstFmenu::trayItems()
{
    QFETCH(QString, name);
    QFETCH(bool, playingBefore);
    QFETCH(QStringList, windowCalls);
    QFETCH(QStringList, playerCalls);
    ScriptedPlayer A1;
    PlaybackRig rig(A1);
    twoChannels(rig, NetUrl);
    RecordingHost host;
    fmenu f(rig.controller, host);
    if (playingBefore)
        rig.controller.play();
    // Drops what the preparing play() logged. Without this the "stop" row would see url, play,
    // stop instead of just stop.
    A1.calls.clear();

    QAction *a = item(f.menu(), name);
    // A failed QVERIFY returns from the slot, so a null action is never triggered.
    QVERIFY(a);
    a->trigger();
    QCOMPARE(host.calls, windowCalls);
    QCOMPARE(A1.calls, playerCalls);
    QCOMPARE(rig.controller.CurrentStreamUrl(), NetUrl); // the tray menu never changes channel
}

void TstFmenu::channelSwitch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("current");   // the stream current before the switch
    QTest::addColumn<bool>("playingBefore");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QStringList>("playerCalls");

    // Same layout as PlaybackWindow::setChannelLook builds: up skin, over skin and tooltip, joined
    // by spaces.
    const QString fmLook = ResFile("tpgb1.jpg") + " " + ResFile("tpgb2.jpg") + " 当前频道:调频广播";
    const QString netLook = ResFile("wldt1.jpg") + " " + ResFile("wldt2.jpg") + " 当前频道:网络电台";
    const QStringList startFm = {"url " + FmUrl, "play"};
    const QStringList startNet = {"url " + NetUrl, "play"};
    QTest::newRow("net to FM") << "tpgb" << NetUrl << true << fmLook << QStringList{"stop"} + startFm;
    QTest::newRow("FM to net") << "wldt" << FmUrl << true << netLook << QStringList{"stop"} + startNet;
    // Unlike play while playing, choosing the current channel is not ignored: the expected calls
    // are stop, url, play.
    QTest::newRow("FM again restarts") << "tpgb" << FmUrl << true << fmLook << QStringList{"stop"} + startFm;
    QTest::newRow("net while nothing plays") << "wldt" << NetUrl << false << netLook << startNet;
    // With an empty `current`, twoChannels makes no channel current, so the click alone has to
    // select FM and start it.
    QTest::newRow("nothing current yet") << "tpgb" << QString() << false << fmLook << startFm;
}

void TstFmenu::channelSwitch()
{
    QFETCH(QString, name);
    QFETCH(QString, current);
    QFETCH(bool, playingBefore);
    QFETCH(QString, look);
    QFETCH(QStringList, playerCalls);

    // The menu item, then the public handler (a "play" notice calls
    // wldt_Click): the same steps.
    for (const bool viaHandler : {false, true}) {
        // Built anew for each pass: the first pass leaves a stream playing and perhaps another
        // channel current, which would change the second pass's calls.
        ScriptedPlayer A1;
        PlaybackRig rig(A1);
        twoChannels(rig, current);
        RecordingHost host;
        fmenu f(rig.controller, host);
        if (playingBefore)
            rig.controller.play();
        A1.calls.clear();

        if (!viaHandler)
            item(f.channel(), name)->trigger();
        else if (name == QLatin1String("tpgb"))
            f.tpgb_Click();
        else
            f.wldt_Click();
        QCOMPARE(rig.window.channelLook, look);
        QCOMPARE(A1.calls, playerCalls);
        // The request stands after every switch, even when nothing played before. The cast is
        // there because QCOMPARE wants both sides of one type.
        QCOMPARE(rig.controller.nplay, qint16(1));
        QCOMPARE(rig.controller.CurrentStreamUrl(), name == QLatin1String("tpgb") ? FmUrl : NetUrl);
        QVERIFY(host.calls.isEmpty());
    }
}

// Supplies main() with the application object that QMenu needs. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstFmenu)
#include "tst_fmenu.moc"
