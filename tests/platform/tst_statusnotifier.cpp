// What the StatusNotifierItem and the exported menu tell a panel, and how a
// panel's wheel becomes a turn of the knob: the numbers panels send, the
// pictures they draw, the menu they lay out.
#include "platform/desktop/DBusMenu.h"
#include "platform/desktop/StatusNotifierItem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

class TstStatusNotifier : public QObject {
    Q_OBJECT
private slots:
    void scroll_data()
    {
        QTest::addColumn<QString>("panel"); // the calling program's name
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<int>("eighths");
        QTest::newRow("Plasma: a notch up") << "plasmashell" << 120 << "vertical" << 120;
        QTest::newRow("Plasma: two notches down") << "plasmashell" << -240 << "vertical" << -240;
        QTest::newRow("Plasma: half a notch (a touchpad)") << "plasmashell" << 60 << "vertical" << 60;
        QTest::newRow("LXQt: a notch up") << "lxqt-panel" << 120 << "vertical" << 120;
        QTest::newRow("xfce4-panel: a step up") << "xfce4-panel" << -1 << "vertical" << 120;
        QTest::newRow("GNOME: three steps down") << "gnome-shell" << 3 << "vertical" << -360;
        // waybar: a wheel's notch is 2 (GTK's 1.5 rounded), a touchpad's stroke 1.
        QTest::newRow("waybar: a notch up") << "waybar" << -2 << "vertical" << 120;
        QTest::newRow("waybar: a notch down") << "waybar" << 2 << "vertical" << -120;
        QTest::newRow("waybar: a touchpad's stroke up") << "waybar" << -1 << "vertical" << 60;
        QTest::newRow("GTK panel: sideways right") << "xfce4-panel" << 1 << "horizontal" << 120;
        QTest::newRow("Plasma: sideways, any case") << "plasmashell" << 120 << "Horizontal" << -120;
        // A panel not known by name: whole notches of 120 are Qt's count.
        QTest::newRow("another panel: a notch up, as Qt counts") << "some-panel" << 120 << "vertical" << 120;
        QTest::newRow("another panel: a step up, as GTK counts") << "some-panel" << -1 << "vertical" << 120;
        QTest::newRow("nothing") << "" << 0 << "vertical" << 0;
        QTest::newRow("three notches at the most") << "plasmashell" << 2147483647 << "vertical" << 360;
        QTest::newRow("and the other way") << "xfce4-panel" << -2147483647 - 1 << "vertical" << 360;
        QTest::newRow("another panel's Scroll(15): three notches down, not fifteen")
            << "some-panel" << 15 << "vertical" << -360;
        QTest::newRow("waybar: a fast flick, three notches at the most") << "waybar" << -10 << "vertical" << 360;
        QTest::newRow("an orientation nobody sends: vertical") << "waybar" << 2 << "diagonal" << -120;
    }
    void scroll()
    {
        QFETCH(QString, panel);
        QFETCH(int, delta);
        QFETCH(QString, orientation);
        QFETCH(int, eighths);
        QCOMPARE(SniScrollEighths(delta, orientation, SniScrollUnitsOf(panel, delta)), eighths);
    }

    // Every size a panel draws at, and twice each, opaque pixels in ARGB with
    // the alpha byte first.
    void pixmapsForPanels()
    {
        QPixmap picture(16, 16);
        picture.fill(QColor(10, 20, 30));
        QIcon icon(picture);
        const SniPixmapList list = SniPixmapsFor(icon, {16, 22, 24});
        QList<int> sizes;
        for (const SniPixmap &p : list) {
            QCOMPARE(p.width, p.height);
            QCOMPARE(p.bytes.size(), qsizetype(p.width) * p.height * 4);
            QCOMPARE(p.bytes.left(4), QByteArray::fromHex("ff0a141e"));
            sizes << p.width;
        }
        QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 44, 48}));
    }

    // The layout a panel reads: the menu's entries in order, their labels as
    // dbusmenu writes them; a click on one triggers it, once the reply is out.
    void menuLayoutAndClicks()
    {
        QMenu menu;
        QAction *about = menu.addAction(QStringLiteral("关于"));
        menu.addAction(QStringLiteral("a_b && &c"));
        menu.addSeparator();
        QAction *hidden = menu.addAction(QStringLiteral("hidden"));
        hidden->setVisible(false);
        DBusMenuExporter exporter(&menu, QDBusConnection(QStringLiteral("none")));
        QVERIFY(!exporter.isExported());

        const DBusMenuLayoutItem root = exporter.layout(0, -1, {});
        QCOMPARE(root.id, 0);
        QCOMPARE(root.properties.value("children-display").toString(), QStringLiteral("submenu"));
        QCOMPARE(root.children.size(), 4);
        QCOMPARE(root.children[0].id, 1);
        QCOMPARE(root.children[0].properties.value("label").toString(), QStringLiteral("关于"));
        QCOMPARE(root.children[1].properties.value("label").toString(), QStringLiteral("a__b & c"));
        QCOMPARE(root.children[2].properties.value("type").toString(), QStringLiteral("separator"));
        QCOMPARE(root.children[3].properties.value("visible").toBool(), false);
        // Only the properties asked for; none below depth 0.
        QCOMPARE(exporter.layout(0, 1, {"label"}).children[0].properties.keys(), QStringList{"label"});
        QVERIFY(exporter.layout(0, 0, {}).children.isEmpty());

        QSignalSpy triggered(about, &QAction::triggered);
        QVERIFY(exporter.event(1, QStringLiteral("clicked")));
        QCOMPARE(triggered.size(), 0); // not inside the call
        QTRY_COMPARE(triggered.size(), 1);
        QVERIFY(exporter.event(1, QStringLiteral("hovered")));
        QVERIFY(!exporter.event(99, QStringLiteral("clicked")));
        QVERIFY(!exporter.event(-1, QStringLiteral("clicked")));
        QTest::qWait(50);
        QCOMPARE(triggered.size(), 1);

        // A change of the menu is a new layout.
        const uint before = exporter.revision();
        QSignalSpy updated(&exporter, &DBusMenuExporter::LayoutUpdated);
        menu.addAction(QStringLiteral("more"));
        QVERIFY(exporter.revision() > before);
        QCOMPARE(updated.size(), 1);
    }

    // Activate after the panel's token: the window shown meanwhile finds it
    // where Qt's Wayland windows look; nothing after; a token that is no
    // printable string is dropped.
    void activationTokenOnlyDuringActivate()
    {
        StatusNotifierItem item(QDBusConnection(QStringLiteral("none")));
        QList<QByteArray> seen;
        connect(&item, &StatusNotifierItem::mouseMessage, this,
                [&](int number) { seen << QByteArray::number(number) + ":" + qgetenv("XDG_ACTIVATION_TOKEN"); });
        item.setActivationToken(QStringLiteral("kwin-4711"));
        item.activate();
        QTRY_COMPARE(seen, (QList<QByteArray>{"513:kwin-4711"}));
        QVERIFY(!qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
        item.activate(); // used once
        item.setActivationToken(QStringLiteral("a\nb"));
        item.activate();
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(seen.mid(1), (QList<QByteArray>{"513:", "513:"}));
    }
};

QTEST_MAIN(TstStatusNotifier)
#include "tst_statusnotifier.moc"
