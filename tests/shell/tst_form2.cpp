// The About window: where its load step puts it, and what each press and
// click on it does.
#include "shell/Form2.h"
#include "tests/support/RecordingOpener.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>

// Checks the centring arithmetic on its own, then loads, clicks and closes the real window through
// Form2Loader. The loader and the recording opener are shared by all the slots, which Qt Test runs
// in the order they are declared, so loadCentresItHidden has to stay ahead of the slots that show
// the window. After that a window may still be loaded when a slot or row begins, and Load hands it
// out again. A plain widget plays the main window, and its enabled state shows whether closing
// About released it.
class TstForm2 : public QObject {
    Q_OBJECT
private slots:
    void centredPosition_data();
    void centredPosition();
    void loadCentresItHidden();
    void clicks_data();
    void clicks();
    void closedByTheDesktopEnablesTheMainWindow();

private:
    RecordingOpener m_opener;
    Form2Loader m_about{m_opener};
};

// The window's 297 by 380 pixels are 4455 by 5700 twips, at 15 twips to the pixel. The expected
// values round twice, first to a whole twip and then to a whole pixel. For 768 high, (11520 -
// 5700) / 2 = 2910 twips, or 194 pixels. The first rounding matters: for 800 wide, 3772.5 / 15 =
// 251.5 would round to 252, while 3772 / 15 = 251.47 gives 251.
void TstForm2::centredPosition_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("topLeft");
    // 1024: (15360 - 4455) / 2 = 5452.5 twips -> 5452 (half to even) -> 363.47 px -> 363
    QTest::newRow("1024x768") << QSize(1024, 768) << QPoint(363, 194);
    // 800: 3772.5 -> 3772 -> 251.47 -> 251; 600: 1650 -> 110
    QTest::newRow("800x600") << QSize(800, 600) << QPoint(251, 110);
    // 800 wide as above; 800 high: (12000 - 5700) / 2 = 3150 -> 210
    QTest::newRow("800x800") << QSize(800, 800) << QPoint(251, 210);
    // 1280: 7372.5 -> 7372 -> 491.47 -> 491; 1024: 4830 -> 322
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QPoint(491, 322);
    // 1025: 5460 -> 364 exactly; 769: 2917.5 -> 2918 -> 194.53 -> 195
    QTest::newRow("odd sizes") << QSize(1025, 769) << QPoint(364, 195);
    // smaller than the window: partly off screen. -727.5 -> -728 -> -48.53 -> -49
    QTest::newRow("tiny screen") << QSize(200, 300) << QPoint(-49, -40);
}

void TstForm2::centredPosition()
{
    QFETCH(QSize, screen);
    QFETCH(QPoint, topLeft);
    // Called with a bare size and no window, so the rows can use screens the test does not run on.
    QCOMPARE(Form2::CentredPosition(screen), topLeft);
}

void TstForm2::loadCentresItHidden()
{
    // Holds because centredPosition, the only slot before this one, loads no window.
    QVERIFY(!m_about.Loaded());
    Form2 *form = m_about.Load();
    QVERIFY(form);
    QCOMPARE(m_about.Loaded(), form);
    // A second Load must return the window already there and not build another.
    QCOMPARE(m_about.Load(), form);
    QVERIFY(!form->isVisible());
    QCOMPARE(form->size(), QSize(297, 380));
    QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(form->isWindow());
    // The headless test screen is 800x800 (the "800x800" row of centredPosition).
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 800, 800));
    QCOMPARE(form->pos(), QPoint(251, 210));
    // clicks looks its targets up by these same object names.
    for (const char *name : {"Image1", "Label1", "Label2", "Label3", "Label4"})
        QVERIFY2(form->findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(form->findChild<QLabel *>("Label2")->text(), QStringLiteral("LumoPLAYER  Alpha 1.0"));
    QCOMPARE(form->findChild<QWidget *>("Image1")->toolTip(), QStringLiteral("欢迎登录Lumo网站"));
}

void TstForm2::clicks_data()
{
    QTest::addColumn<QString>("target");      // a control, or "" for the background
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("opens");       // "" = nothing
    const QString site = QStringLiteral("http://lumo.example/");
    const QString mail = QStringLiteral("mailto:play@lumo.example");

    QTest::newRow("banner, left") << "Image1" << Qt::LeftButton << false << site;
    QTest::newRow("banner, right") << "Image1" << Qt::RightButton << false << site;
    QTest::newRow("e-mail line, left") << "Label3" << Qt::LeftButton << false << mail;
    QTest::newRow("e-mail line, right") << "Label3" << Qt::RightButton << false << mail;
    // This row and the next are the controls that take a click without any effect: nothing opens,
    // and the window stays.
    QTest::newRow("product label") << "Label2" << Qt::LeftButton << false << "";
    QTest::newRow("messaging number") << "Label4" << Qt::LeftButton << false << "";
    QTest::newRow("introduction, left") << "Label1" << Qt::LeftButton << true << "";
    QTest::newRow("introduction, right") << "Label1" << Qt::RightButton << true << "";
    QTest::newRow("background, left") << "" << Qt::LeftButton << true << "";
    QTest::newRow("background, middle") << "" << Qt::MiddleButton << true << "";
}

void TstForm2::clicks()
{
    QFETCH(QString, target);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, closes);
    QFETCH(QString, opens);

    QWidget form1;   // stands in for the main window, disabled while About is up
    form1.setEnabled(false);
    m_about.SetMainWindow(&form1);
    // The opener keeps its list from row to row, so an address opened earlier would otherwise be
    // counted here.
    m_opener.opened.clear();

    // A QPointer turns null when its object is deleted, which is how the deletion is seen below; a
    // plain pointer would be left dangling.
    QPointer<Form2> form = m_about.Load();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    if (target.isEmpty()) {
        QTest::mouseClick(form, button, {}, QPoint(6, 372));   // below every label
    } else {
        QWidget *control = form->findChild<QWidget *>(target);
        QVERIFY(control);
        QTest::mouseClick(control, button);
    }

    QCOMPARE(m_opener.opened, opens.isEmpty() ? QStringList() : QStringList{opens});
    // Checked before the deferred deletion is delivered: the loader must forget the window as soon
    // as it closes.
    QCOMPARE(m_about.Loaded() == nullptr, closes);
    QCOMPARE(form1.isEnabled(), closes);
    if (closes) {
        // Deferred deletions wait for a return to the event loop, which does not happen at this
        // point in a test function, so they are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        // The next opening loads it afresh, centred again.
        QVERIFY(m_about.Load() != nullptr);
    }
    // form1 ends with this function while the loader lives on, so the loader must let go of it
    // first.
    m_about.SetMainWindow(nullptr);
}

void TstForm2::closedByTheDesktopEnablesTheMainWindow()
{
    QWidget form1;
    form1.setEnabled(false);
    m_about.SetMainWindow(&form1);
    // May return the window the last row of clicks left loaded; the test holds for that one and
    // for a new one.
    Form2 *form = m_about.Load();
    form->show();
    // Closes the window without a click, so enabling the main window cannot depend on the mouse
    // handling that clicks covers.
    form->close();
    QVERIFY(!m_about.Loaded());
    QVERIFY(form1.isEnabled());
    m_about.SetMainWindow(nullptr);
}

QTEST_MAIN(TstForm2)
#include "tst_form2.moc"
