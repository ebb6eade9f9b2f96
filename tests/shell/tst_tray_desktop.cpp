// The tray icon on a real desktop: Xvfb with trayer as the notification
// area, the icon clicked with xdotool, and the About window shown and
// photographed. The desktop is started before the application object, so
// the program connects to it exactly as it would to a user's session.
#include "platform/desktop/Tray.h"
#include "shell/Form2.h"
#include "shell/modSystray.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/XvfbDesktop.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using testsupport::XvfbDesktop;

namespace {

XvfbDesktop *g_desktop = nullptr;

class TargetWindow : public QWidget, public TrayMouseTarget {
public:
    QList<int> numbers;
    QList<int> wheels;
    void Form_MouseMove(int, int, float x, float) override { numbers.append(int(x)); }
    void Tray_Wheel(int eighths) override { wheels.append(eighths); }
};

QStringList ClickAt(const QPoint &p, const QStringList &click)
{
    return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())} + click;
}

} // namespace

class TstTrayDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void iconTakesClicks_data();
    void iconTakesClicks();
    void removeLeavesNoIcon();
    void aboutWindowOnScreen();

private:
    TargetWindow m_form1;
    RecordingOpener m_opener;
    Form2Loader m_about{m_opener};
    Tray m_tray;
    modSystray m_systray{m_tray, m_about};
};

void TstTrayDesktop::initTestCase()
{
    QVERIFY2(g_desktop->isRunning(), qPrintable(g_desktop->errorString()));
    QVERIFY2(g_desktop->waitForTrayHost(), "the tray host never took the notification area");
    QApplication::setQuitOnLastWindowClosed(false);
    m_systray.AddTrayIcon(&m_form1, QStringLiteral("Lumo电台播放器"));
    QVERIFY(m_systray.TrayIconShown());
    QVERIFY(m_systray.TrayAvailable());
    QVERIFY(!m_tray.usesStatusNotifier()); // no session bus: the XEmbed tray
    QVERIFY2(g_desktop->waitForTrayIcon(5000), "the icon did not dock in the notification area");
}

void TstTrayDesktop::iconTakesClicks_data()
{
    QTest::addColumn<QStringList>("click");
    QTest::addColumn<QList<int>>("numbers");
    QTest::addColumn<QList<int>>("wheels");
    QTest::newRow("left") << QStringList{"click", "1"} << QList<int>{513} << QList<int>{};
    QTest::newRow("right") << QStringList{"click", "3"} << QList<int>{516} << QList<int>{};
    QTest::newRow("middle") << QStringList{"click", "2"} << QList<int>{519} << QList<int>{};
    // One press toggles, the double click itself is ignored by the window.
    QTest::newRow("double") << QStringList{"click", "--repeat", "2", "--delay", "80", "1"}
                            << QList<int>{513, 515} << QList<int>{};
    // The wheel is no button press: it reaches the window as a turn.
    QTest::newRow("wheel up") << QStringList{"click", "4"} << QList<int>{} << QList<int>{120};
    QTest::newRow("wheel down twice") << QStringList{"click", "--repeat", "2", "5"} << QList<int>{}
                                      << QList<int>{-120, -120};
}

void TstTrayDesktop::iconTakesClicks()
{
    QFETCH(QStringList, click);
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, wheels);
    const auto centre = g_desktop->trayIconCentre();
    QVERIFY(centre);
    m_form1.numbers.clear();
    m_form1.wheels.clear();
    QVERIFY(g_desktop->xdotool(ClickAt(*centre, click)).ok());
    if (numbers.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(m_form1.wheels, wheels, 3000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(m_form1.numbers, numbers, 3000);
    QCOMPARE(m_form1.numbers, numbers);
    QCOMPARE(m_form1.wheels, wheels);
    // No menu of the icon's own: the right press is for the window to answer.
    QVERIFY(!QApplication::activePopupWidget());
    // Moving away so that the next row's press is not read as a double click.
    g_desktop->xdotool({"mousemove", "10", "10"});
    QTest::qWait(400);
}

void TstTrayDesktop::removeLeavesNoIcon()
{
    m_systray.RemoveTrayIcon();
    QVERIFY(!m_systray.TrayIconShown());
    QTRY_VERIFY_WITH_TIMEOUT(!g_desktop->trayIconCentre(), 3000);
}

void TstTrayDesktop::aboutWindowOnScreen()
{
    QWidget form1;
    form1.setEnabled(false);
    m_about.SetMainWindow(&form1);
    Form2 *form = m_about.Load();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->frameGeometry(), QRect(363, 194, 297, 380));   // 1024 x 768, centred in twips
    QVERIFY(g_desktop->findWindowByName(QStringLiteral("^ABOUT US$")));
    QTest::qWait(200);

    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("about.png"));
    QVERIFY(g_desktop->screenshot(shot));
    const QImage image(shot);
    // Kept for a person to look at.
    const QString kept = QStringLiteral(LUMO_BINARY_DIR "/tests/shell-about.png");
    QFile::remove(kept);
    QFile::copy(shot, kept);
    QCOMPARE(image.size(), QSize(1024, 768));
    // Lighter glyph pixels of the introduction over the darker field.
    int light = 0;
    for (int y = 104; y < 289; ++y)
        for (int x = 16; x < 273; ++x)
            light += qGray(image.pixel(363 + x, 194 + y)) > 160;
    QVERIFY2(light > 500, qPrintable(QString::number(light)));

    // A real press on the bare background closes it.
    QVERIFY(g_desktop->xdotool(ClickAt(QPoint(363 + 6, 194 + 372), {"click", "1"})).ok());
    QTRY_VERIFY_WITH_TIMEOUT(!m_about.Loaded(), 3000);
    QVERIFY(form1.isEnabled());
    m_about.SetMainWindow(nullptr);
}

int main(int argc, char **argv)
{
    XvfbDesktop desktop(XvfbDesktop::WithTray);
    desktop.applyToThisProcess();
    g_desktop = &desktop;
    QApplication app(argc, argv);
    TstTrayDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray_desktop.moc"
