// The main window on a desktop whose font resolution says 2x (Xft.dpi 192),
// run once as it is and once with QT_SCALE_FACTOR=2 set as well: either way the
// windows are drawn at 2x, never at the 4x the two multiplied would give.
#include "platform/desktop/ScreenScale.h"
#include "tests/support/Form1Rig.h"
#include "tests/support/XvfbDesktop.h"

#include <QApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTest>
#include <clocale>
#include <cstdio>

using testsupport::XvfbDesktop;

QString BuildSettingsHost()
{
    return QStringLiteral("127.0.0.1:9");
}

class TestHiDpiXft : public QObject {
    Q_OBJECT
public:
    explicit TestHiDpiXft(const XvfbDesktop &desktop) : desktop_(desktop) {}

private slots:
    void drawnAtTwiceThePixels()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(512, 384));
        // Text is sized for the layout pixels, not for the desktop's 192 dpi again.
        QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);

        Form1Rig<> rig;
        Form1 &form = rig.form;
        form.Form_Load();
        form.bringForward();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(349, 281));
        // What the X server holds: the window at twice its layout size.
        const XvfbDesktop::Result info = desktop_.run("xwininfo", {"-id", QString::number(form.winId())});
        QVERIFY(info.ok());
        const QString text = QString::fromLatin1(info.out);
        QCOMPARE(QRegularExpression("Width: (\\d+)").match(text).captured(1), QStringLiteral("698"));
        QCOMPARE(QRegularExpression("Height: (\\d+)").match(text).captured(1), QStringLiteral("562"));
        form.Form_QueryUnload(); // takes the tray icon away, as the shutdown does
        form.Form_Unload();
    }

private:
    const XvfbDesktop &desktop_;
};

int main(int argc, char *argv[])
{
    // The tray host also keeps a client connected: Xvfb forgets its resources
    // when the last client leaves.
    XvfbDesktop desktop(XvfbDesktop::WithTray);
    if (!desktop.isRunning()) {
        std::fprintf(stderr, "no X server: %s\n", qPrintable(desktop.errorString()));
        return 1;
    }
    desktop.applyToThisProcess();
    QTemporaryFile resources;
    if (!resources.open() || resources.write("Xft.dpi: 192\n") < 0 || !resources.flush()
        || !desktop.run("xrdb", {"-merge", resources.fileName()}).ok()) {
        std::fprintf(stderr, "xrdb could not set Xft.dpi\n");
        return 1;
    }
    SettleScaleFactor(); // as the program does before its application object
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    std::setlocale(LC_NUMERIC, "C");
    TestHiDpiXft test(desktop);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi_xft.moc"
