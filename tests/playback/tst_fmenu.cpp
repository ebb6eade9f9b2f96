// The tray and channel menus: their items, what each item does, and the steps
// of a channel switch in their order.
#include <QAction>
#include <QMenu>
#include <QtTest>

#include "platform/AppPaths.h"
#include "tests/playback/RecordingHost.h"
#include "playback/fmenu.h"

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
const QString FmUrl = QStringLiteral("http://127.0.0.1:1/fm.mp3");
const QString NetUrl = QStringLiteral("http://127.0.0.1:1/net.mp3");

QAction *item(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}
} // namespace

void TstFmenu::menusHoldTheirItems()
{
    PlayerState ps;
    RecordingHost host(ps);
    fmenu f(ps, host);
    QCOMPARE(f.objectName(), QStringLiteral("fmenu"));
    QVERIFY(!f.isVisible());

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
    QVERIFY(host.calls.isEmpty());
}

void TstFmenu::trayItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("call");
    QTest::newRow("about") << "about" << "about";
    QTest::newRow("stop") << "stopb" << "stop 0 0 0 0 " + NetUrl;
    QTest::newRow("play") << "playb" << "play 0 0 0 0 " + NetUrl;
    QTest::newRow("show") << "openb" << "show";
    QTest::newRow("exit") << "unloadb" << "exit";
}

void TstFmenu::trayItems()
{
    QFETCH(QString, name);
    QFETCH(QString, call);
    PlayerState ps;
    ps.CurrentStreamUrl = NetUrl;
    RecordingHost host(ps);
    fmenu f(ps, host);
    QAction *a = item(f.menu(), name);
    QVERIFY(a);
    a->trigger();
    QCOMPARE(host.calls, QStringList{call});
    QCOMPARE(ps.CurrentStreamUrl, NetUrl); // the tray menu never changes channel
}

void TstFmenu::channelSwitch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("current");   // the stream current before the switch
    QTest::addColumn<QStringList>("calls");

    const QStringList toFm = {"skins " + ResFile("tpgb1.jpg") + " " + ResFile("tpgb2.jpg"),
                              "tip 当前频道:调频广播", "stop 0 0 0 0 " + FmUrl, "play 0 0 0 0 " + FmUrl};
    const QStringList toNet = {"skins " + ResFile("wldt1.jpg") + " " + ResFile("wldt2.jpg"),
                               "tip 当前频道:网络电台", "stop 0 0 0 0 " + NetUrl, "play 0 0 0 0 " + NetUrl};
    QTest::newRow("net to FM") << "tpgb" << NetUrl << toFm;
    QTest::newRow("FM to net") << "wldt" << FmUrl << toNet;
    QTest::newRow("FM again restarts") << "tpgb" << FmUrl << toFm;
    QTest::newRow("net again restarts") << "wldt" << NetUrl << toNet;
    QTest::newRow("nothing current yet") << "tpgb" << QString() << toFm;
}

void TstFmenu::channelSwitch()
{
    QFETCH(QString, name);
    QFETCH(QString, current);
    QFETCH(QStringList, calls);
    PlayerState ps;
    ps.FmStreamUrl = FmUrl;
    ps.NetStreamUrl = NetUrl;
    ps.CurrentStreamUrl = current;
    RecordingHost host(ps);
    fmenu f(ps, host);

    QAction *a = item(f.channel(), name);
    QVERIFY(a);
    a->trigger();
    QCOMPARE(host.calls, calls);

    // The public handler (a "play" notice calls wldt_Click) takes the same steps.
    host.calls.clear();
    ps.CurrentStreamUrl = current;
    if (name == QLatin1String("tpgb"))
        f.tpgb_Click();
    else
        f.wldt_Click();
    QCOMPARE(host.calls, calls);
}

QTEST_MAIN(TstFmenu)
#include "tst_fmenu.moc"
