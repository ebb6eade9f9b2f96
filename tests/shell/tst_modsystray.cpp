// The tray record, its 64-byte tip field, and the road from an activation of
// the icon to the main window's MouseMove.
#include "platform/desktop/Tray.h"
#include "shell/Form2.h"
#include "shell/modSystray.h"
#include "tests/support/RecordingOpener.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

namespace {

struct Move {
    int button, shift;
    float x, y;
};

class TargetWindow : public QWidget, public TrayMouseTarget {
public:
    QList<Move> moves;
    // Keeps the arguments of each call, so that a test can check both how many calls arrived and
    // what they carried.
    void Form_MouseMove(int button, int shift, float x, float y) override { moves.append({button, shift, x, y}); }
    void Tray_Wheel(int) override {}
};

// The tip field is filled up with spaces after its NUL, not with zeros, so the expected values
// need explicit blanks.
QByteArray Blanks(int n) { return QByteArray(n, ' '); }
// Each character takes two bytes, so Han(32) fills the 64-byte field exactly.
QByteArray Han(int n) { return QByteArray::fromHex("b5e7").repeated(n); } // n times 电 in code page 936

} // namespace

class TstModSystray : public QObject {
    Q_OBJECT
    RecordingOpener opener;
    // One set of objects serves all the test functions. systray is built from tray and about, so
    // both must be declared before it.
    Form2Loader about{opener};
    Tray tray;
    modSystray systray{tray, about};

private slots:
    // Qt Test runs the slots in the order declared here. This one must stay first: it expects an
    // untouched record and an About window that has not been loaded, and any AddTrayIcon before it
    // would break both.
    void removeBeforeAddIsHarmless();
    void tipField_data();
    void tipField();
    void addFillsTheRecord();
    void activationsReachTheWindow_data();
    void activationsReachTheWindow();
    void removeTakesTheIconAway();
};

void TstModSystray::removeBeforeAddIsHarmless()
{
    systray.RemoveTrayIcon();
    const TrayIconData &r = systray.CurrentTrayIconData();
    QCOMPARE(r.cbSize, 0u);
    QCOMPARE(r.hWnd, 0u);
    QCOMPARE(r.uID, 0u);
    QVERIFY(!systray.TrayIconShown());
    QVERIFY(!about.Loaded());
}

// Each expected field is 64 bytes: the text, a NUL if there is room, then blanks. For the
// program's tip that is 4 ASCII bytes, 10 bytes for five Chinese characters, 1 NUL and 49 blanks.
void TstModSystray::tipField_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QByteArray>("field");
    const QString dian = QStringLiteral("电");

    QTest::newRow("empty: NUL first") << QString() << QByteArray(1, '\0') + Blanks(63);
    QTest::newRow("the program's tip: 15 bytes with NUL")
        << QStringLiteral("Lumo电台播放器")
        << QByteArray("Lumo") + QByteArray::fromHex("b5e7cca8b2a5b7c5c6f7") + '\0' + Blanks(49);
    QTest::newRow("63 bytes: NUL last") << QString(63, u'a') << QByteArray(63, 'a') + '\0';
    // Text of exactly 64 bytes leaves no room for a terminator, so whoever reads the field must go
    // by its length and not look for a NUL.
    QTest::newRow("64 bytes: full, no NUL") << dian.repeated(32) << Han(32);
    QTest::newRow("64 ASCII: full, no NUL") << QString(64, u'a') << QByteArray(64, 'a');
    QTest::newRow("longer Chinese: cut at 64 bytes") << dian.repeated(40) << Han(32);
    QTest::newRow("longer ASCII: cut at 64 bytes") << QString(70, u'a') << QByteArray(64, 'a');
    // 1 + 31 * 2 = 63 bytes; the next character would be split: it is left
    // out whole and its NUL ends the text.
    QTest::newRow("no half character") << QStringLiteral("a") + dian.repeated(40)
                                       << QByteArray("a") + Han(31) + '\0';
    // The emoji is two UTF-16 units but must become a single question mark: 3 bytes of text, 1 NUL
    // and 60 blanks make 64.
    QTest::newRow("outside the code page: ?") << QStringLiteral("x😀y") << QByteArray("x?y") + '\0' + Blanks(60);
}

void TstModSystray::tipField()
{
    QFETCH(QString, tip);
    QFETCH(QByteArray, field);
    // Compared as spaced hex so that a failure prints readable bytes, including the NUL and the
    // blanks.
    QCOMPARE(TipField(tip).toHex(' '), field.toHex(' '));
}

void TstModSystray::addFillsTheRecord()
{
    static TargetWindow form1;
    systray.AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));

    const TrayIconData &r = systray.CurrentTrayIconData();
    QCOMPARE(r.cbSize, 88u);
    QCOMPARE(r.hWnd, quint32(form1.winId()));
    QVERIFY(r.hWnd != 0);
    QCOMPARE(r.uID, 1u);
    QCOMPARE(r.uFlags, 7u);
    QCOMPARE(r.uCallbackMessage, 512u);
    QVERIFY(r.hIcon != 0);
    // The length is given explicitly because szTip need not end in a NUL.
    QCOMPARE(QByteArray(r.szTip, 64), TipField(QStringLiteral("Lumo电台播放器")));
    QVERIFY(systray.TrayIconShown());

    // The icon came from the About window, which is now loaded but hidden.
    QVERIFY(about.Loaded());
    QVERIFY(!about.Loaded()->isVisible());
    // With no sizes at all, value(0) yields an invalid QSize, so a missing icon fails the
    // comparison instead of reading past the list.
    QCOMPARE(about.Loaded()->TrayIcon().availableSizes().value(0), QSize(16, 16));

    // A second add reuses the one icon and the one About window.
    Form2 *loaded = about.Loaded();
    systray.AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));
    QCOMPARE(about.Loaded(), loaded);
    QVERIFY(systray.TrayIconShown());
}

// Here x is the number the window receives as the x coordinate of Form_MouseMove, which is how it
// tells the kinds of press apart.
void TstModSystray::activationsReachTheWindow_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<int>("x");   // 0: nothing reaches the window
    QTest::newRow("left press") << int(QSystemTrayIcon::Trigger) << 513;
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 515;
    QTest::newRow("right press") << int(QSystemTrayIcon::Context) << 516;
    QTest::newRow("middle press") << int(QSystemTrayIcon::MiddleClick) << 519;
    QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << 0;
}

void TstModSystray::activationsReachTheWindow()
{
    QFETCH(int, reason);
    QFETCH(int, x);
    // A new window for each row starts with an empty list. The icon is added again without being
    // removed first, and the add must make this window the target in place of the last row's,
    // which is already destroyed.
    TargetWindow form1;
    systray.AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));
    // The test does the tray's two steps by hand, reason to action and then the signal, so no
    // desktop has to deliver a click. The checks follow the emit directly, so the call must reach
    // the window before emit returns.
    const auto action = Tray::actionFor(QSystemTrayIcon::ActivationReason(reason));
    QCOMPARE(action.has_value(), x != 0);
    if (!action)
        return;
    emit tray.action(*action);
    QCOMPARE(form1.moves.size(), 1);
    QCOMPARE(form1.moves[0].x, float(x));
    QCOMPARE(form1.moves[0].y, 0.0f);
    // The button is 1 for right and middle presses too; only x differs between the rows.
    QCOMPARE(form1.moves[0].button, 1);
    QCOMPARE(form1.moves[0].shift, 0);
}

void TstModSystray::removeTakesTheIconAway()
{
    TargetWindow form1;
    systray.AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));
    // A copy, not a reference: a reference would follow the record through the removal and compare
    // it with itself.
    const TrayIconData before = systray.CurrentTrayIconData();
    systray.RemoveTrayIcon();
    QVERIFY(!systray.TrayIconShown());
    // The record names the icon that was taken away; it is not cleared.
    QCOMPARE(systray.CurrentTrayIconData().hWnd, before.hWnd);
    QCOMPARE(systray.CurrentTrayIconData().uID, 1u);
    systray.RemoveTrayIcon();   // again: nothing happens
    QVERIFY(!systray.TrayIconShown());

    // A window that is gone hears nothing more.
    auto *gone = new TargetWindow;
    // The window is deleted while the icon still targets it. Nothing is compared afterwards: the
    // test passes if neither the action nor the removal touches the deleted window.
    systray.AddTrayIcon(gone, QStringLiteral("x"));
    delete gone;
    emit tray.action(TrayAction::Toggle);
    systray.RemoveTrayIcon();
}

// QTEST_MAIN creates the QApplication that the widgets here need; a guiless main would not do.
QTEST_MAIN(TstModSystray)
#include "tst_modsystray.moc"
