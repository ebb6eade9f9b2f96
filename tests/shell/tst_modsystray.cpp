// The tray record, its 64-byte tip field, and the road from an activation of
// the icon to the main window's MouseMove.
#include "shell/Form2.h"
#include "shell/modSystray.h"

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
    void Form_MouseMove(int button, int shift, float x, float y) override { moves.append({button, shift, x, y}); }
    void Tray_Wheel(int) override {}
};

QByteArray Blanks(int n) { return QByteArray(n, ' '); }
QByteArray Han(int n) { return QByteArray::fromHex("b5e7").repeated(n); } // n times 电 in code page 936

} // namespace

class TstModSystray : public QObject {
    Q_OBJECT
private slots:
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
    RemoveTrayIcon();
    const TrayIconData &r = CurrentTrayIconData();
    QCOMPARE(r.cbSize, 0u);
    QCOMPARE(r.hWnd, 0u);
    QCOMPARE(r.uID, 0u);
    QVERIFY(!TrayIconShown());
    QVERIFY(!Form2::Loaded());
}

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
    QTest::newRow("64 bytes: full, no NUL") << dian.repeated(32) << Han(32);
    QTest::newRow("64 ASCII: full, no NUL") << QString(64, u'a') << QByteArray(64, 'a');
    QTest::newRow("longer Chinese: cut at 64 bytes") << dian.repeated(40) << Han(32);
    QTest::newRow("longer ASCII: cut at 64 bytes") << QString(70, u'a') << QByteArray(64, 'a');
    // 1 + 31 * 2 = 63 bytes; the next character would be split: it is left
    // out whole and its NUL ends the text.
    QTest::newRow("no half character") << QStringLiteral("a") + dian.repeated(40)
                                       << QByteArray("a") + Han(31) + '\0';
    QTest::newRow("outside the code page: ?") << QStringLiteral("x😀y") << QByteArray("x?y") + '\0' + Blanks(60);
}

void TstModSystray::tipField()
{
    QFETCH(QString, tip);
    QFETCH(QByteArray, field);
    QCOMPARE(TipField(tip).toHex(' '), field.toHex(' '));
}

void TstModSystray::addFillsTheRecord()
{
    static TargetWindow form1;
    AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));

    const TrayIconData &r = CurrentTrayIconData();
    QCOMPARE(r.cbSize, 88u);
    QCOMPARE(r.hWnd, quint32(form1.winId()));
    QVERIFY(r.hWnd != 0);
    QCOMPARE(r.uID, 1u);
    QCOMPARE(r.uFlags, 7u);
    QCOMPARE(r.uCallbackMessage, 512u);
    QVERIFY(r.hIcon != 0);
    QCOMPARE(QByteArray(r.szTip, 64), TipField(QStringLiteral("Lumo电台播放器")));
    QVERIFY(TrayIconShown());

    // The icon came from the About window, which is now loaded but hidden.
    QVERIFY(Form2::Loaded());
    QVERIFY(!Form2::Loaded()->isVisible());
    QCOMPARE(Form2::Loaded()->TrayIcon().availableSizes().value(0), QSize(16, 16));

    // A second add reuses the one icon.
    AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));
    QCOMPARE(qApp->findChildren<QSystemTrayIcon *>().size(), 1);
}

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
    TargetWindow form1;
    AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));
    auto *icon = qApp->findChild<QSystemTrayIcon *>();
    QVERIFY(icon);
    QVERIFY(!icon->contextMenu());   // the right press is the window's to handle

    emit icon->activated(QSystemTrayIcon::ActivationReason(reason));
    if (x == 0) {
        QVERIFY(form1.moves.isEmpty());
        return;
    }
    QCOMPARE(form1.moves.size(), 1);
    QCOMPARE(form1.moves[0].x, float(x));
    QCOMPARE(form1.moves[0].y, 0.0f);
    QCOMPARE(form1.moves[0].button, 1);
    QCOMPARE(form1.moves[0].shift, 0);
}

void TstModSystray::removeTakesTheIconAway()
{
    TargetWindow form1;
    AddTrayIcon(&form1, QStringLiteral("Lumo电台播放器"));
    const TrayIconData before = CurrentTrayIconData();
    RemoveTrayIcon();
    QVERIFY(!TrayIconShown());
    // The record names the icon that was taken away; it is not cleared.
    QCOMPARE(CurrentTrayIconData().hWnd, before.hWnd);
    QCOMPARE(CurrentTrayIconData().uID, 1u);
    RemoveTrayIcon();   // again: nothing happens
    QVERIFY(!TrayIconShown());

    // A window that is gone hears nothing more.
    auto *gone = new TargetWindow;
    AddTrayIcon(gone, QStringLiteral("x"));
    delete gone;
    emit qApp->findChild<QSystemTrayIcon *>()->activated(QSystemTrayIcon::Trigger);
    RemoveTrayIcon();
}

QTEST_MAIN(TstModSystray)
#include "tst_modsystray.moc"
