// The channel button on a screen with twice the pixels (run with
// QT_SCALE_FACTOR=2): a skin with a 2x drawing beside its file is drawn from
// that drawing at the skin's layout size; without one (or with one of another
// size) the 1x skin is shown doubled, as before.
#include "controls/buttonex/ButtonEx.h"
#include "tests/buttonex/ButtonTestPictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace buttonex;
using namespace buttontest;

namespace {

const QRgb Red = 0xCC0000, Green = 0x00AA00, Blue = 0x0000FF; // blue: the mask colour

// w x h in red with a checkerboard of green every other pixel, so that no
// doubling of a 1x picture can give it; the top-left hole x hole square is blue.
QImage picture(int w, int h, bool checkered, int hole)
{
    QImage im(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.setPixel(x, y, 0xFF000000u | (x < hole && y < hole ? Blue : checkered && (x + y) % 2 ? Green : Red));
    return im;
}

} // namespace

class TstButtonHiDpi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }
    void skinFromItsTwiceDrawing_data();
    void skinFromItsTwiceDrawing();
    void captionOverTheSharpSkin();
};

void TstButtonHiDpi::skinFromItsTwiceDrawing_data()
{
    QTest::addColumn<QSize>("twiceSize"); // empty: no 2x file
    QTest::addColumn<QRgb>("atOneZero");  // the drawn pixel (1,0) of the hole-free row 2
    QTest::newRow("2x drawing beside the file") << QSize(24, 10) << Green;
    QTest::newRow("no 2x drawing") << QSize() << Red;
    QTest::newRow("2x drawing of another size") << QSize(20, 10) << Red;
}

void TstButtonHiDpi::skinFromItsTwiceDrawing()
{
    QFETCH(QSize, twiceSize);
    QFETCH(QRgb, atOneZero);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(picture(12, 5, false, 1).save(dir.filePath("skin.png")));
    if (twiceSize.isValid())
        QVERIFY(picture(twiceSize.width(), twiceSize.height(), true, 2).save(dir.filePath("skin@2x.png")));

    ButtonEx b;
    QVERIFY(b.ReadProperties(PropertyBag()));
    b.setCaption(QString());
    b.setAppearance(2);
    b.setSkinUp(LoadPicture(dir.filePath("skin.png")));
    // Size, outline and the 1x surface go by the 1x picture whatever the screen.
    QCOMPARE(b.size(), QSize(12, 5));
    QVERIFY(!b.Outline().contains(QPoint(0, 0)));
    QVERIFY(b.Outline().contains(QPoint(1, 0)));
    QCOMPARE(rgb(b.SurfaceImage(), 1, 0), Red);

    const QImage shown = b.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(24, 10));
    QCOMPARE(rgb(shown, 3, 2), atOneZero);
    QCOMPARE(rgb(shown, 2, 2), Red);
    QCOMPARE(b.SharpSurfaceImage().isNull(), atOneZero == Red);
    if (!b.SharpSurfaceImage().isNull()) {
        // The hole of the 2x drawing is a hole of the 2x surface.
        QCOMPARE(qAlpha(b.SharpSurfaceImage().pixel(1, 1)), 0);
        QCOMPARE(qAlpha(b.SharpSurfaceImage().pixel(2, 2)), 255);
    }
}

void TstButtonHiDpi::captionOverTheSharpSkin()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(picture(60, 20, false, 0).save(dir.filePath("skin.png")));
    QVERIFY(picture(120, 40, true, 0).save(dir.filePath("skin@2x.png")));
    ButtonEx b;
    QVERIFY(b.ReadProperties(PropertyBag()));
    b.setAppearance(2);
    b.setForeColor(0xFFFFFF);
    b.setCaption(QStringLiteral("频道"));
    b.setSkinUp(LoadPicture(dir.filePath("skin.png")));
    QVERIFY(!b.SharpSurfaceImage().isNull());
    const QImage shown = b.grab().toImage().convertToFormat(QImage::Format_RGB32);
    int white = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            white += rgb(shown, x, y) == 0xFFFFFF;
    QVERIFY2(white > 0, "the caption is missing from the 2x drawing");
}

QTEST_MAIN(TstButtonHiDpi)
#include "tst_buttonex_hidpi.moc"
