// The windows on a screen with twice the pixels (run with QT_SCALE_FACTOR=2):
// the pictures come from their 2x drawings at the same size in layout pixels,
// the main window keeps its layout, and the knob works in layout pixels; the
// cursors come from their 2x drawings with the hot spot on the same point.
#include "platform/desktop/AppPaths.h"
#include "controls/buttonex/ButtonEx.h"
#include "platform/desktop/CursorFile.h"
#include "app/Form1.h"
#include "tests/support/Form1Rig.h"
#include "platform/desktop/HotSpot.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>
#include <clocale>

QString BuildSettingsHost()
{
    return QStringLiteral("127.0.0.1:9");
}

class TestHiDpi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void picturesAreDrawnAtTwiceThePixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size"); // in layout pixels
        QTest::newRow("main window") << "form1_back.png" << QSize(349, 328);
        QTest::newRow("lit play mark") << "play_lit.png" << QSize(31, 27);
        QTest::newRow("lit stop mark") << "stop_lit.png" << QSize(29, 30);
        QTest::newRow("knob") << "voldot.png" << QSize(8, 12);
        QTest::newRow("notice") << "msgform_back.png" << QSize(287, 168);
        QTest::newRow("About") << "form2_back.jpg" << QSize(297, 380);
    }
    void picturesAreDrawnAtTwiceThePixels()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QPixmap picture = ResPixmap(name);
        QCOMPARE(picture.devicePixelRatio(), 2.0);
        QCOMPARE(picture.size(), size * 2);
        QCOMPARE(picture.deviceIndependentSize().toSize(), size);
    }

    void aPictureWithoutA2xDrawingStillLoads()
    {
        const QPixmap picture = ResPixmap(QStringLiteral("form1_icon.png"));
        QCOMPARE(picture.size(), QSize(32, 32));
    }

    void cursorsAtTwiceThePixels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QPoint>("hotSpot"); // in the picture's pixels, as X takes it
        QTest::newRow("hand, 2x") << "hand.cur" << 2.0 << QSize(64, 64) << QPoint(12, 0);
        QTest::newRow("hand, 1x") << "hand.cur" << 1.0 << QSize(32, 32) << QPoint(6, 0);
        QTest::newRow("arrow, 2x") << "eqnormal.cur" << 2.0 << QSize(64, 64) << QPoint(0, 0);
        QTest::newRow("arrow, 1.25x") << "eqnormal.cur" << 1.25 << QSize(32, 32) << QPoint(0, 0);
    }
    void cursorsAtTwiceThePixels()
    {
        QFETCH(QString, name);
        QFETCH(qreal, ratio);
        QFETCH(QSize, pixels);
        QFETCH(QPoint, hotSpot);
        const std::optional<QCursor> cursor = LoadCursorFromFile(ResFile(name), ratio);
        QVERIFY(cursor);
        const QPixmap picture = cursor->pixmap();
        QCOMPARE(picture.size(), pixels);
        QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(32, 32));
        QCOMPARE(cursor->hotSpot(), hotSpot);
        // The hot spot lies on the drawing's outline, not beside it.
        QCOMPARE(qAlpha(picture.toImage().pixel(hotSpot)), 255);
    }

    void mainWindowKeepsItsLayoutAndKnob()
    {
        Form1Rig<> rig;
        Form1 &form = rig.form;
        QVERIFY(rig.load());
        form.bringForward();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.size(), QSize(349, 281));
        QCOMPARE(form.voldot->geometry(), QRect(290, 55, 8, 12));
        QCOMPARE(form.img_play->geometry(), QRect(33, 45, 33, 33));
        // The channel button is drawn from its skin's 2x drawing, at the 1x size.
        QCOMPARE(form.ButtonEx1->size(), QSize(62, 17));
        QCOMPARE(form.ButtonEx1->SharpSurfaceImage().size(), QSize(124, 34));
        const QPixmap shot = form.grab();
        QCOMPARE(shot.size(), QSize(698, 562));
        // A drag to 300 layout pixels in sets the volume a drag there sets at 1x.
        QTest::mousePress(form.voldot, Qt::LeftButton, Qt::NoModifier, QPoint(4, 6));
        QTest::mouseMove(form.voldot, form.voldot->mapFrom(&form, QPoint(300, 61)));
        QTest::mouseRelease(form.voldot, Qt::LeftButton, Qt::NoModifier, form.voldot->mapFrom(&form, QPoint(300, 61)));
        QCOMPARE(form.voldot->pos(), QPoint(300, 55));
        QCOMPARE(rig.player.volume(), 67);
        form.Form_Unload();
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    std::setlocale(LC_NUMERIC, "C");
    TestHiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hidpi.moc"
