// Pixel rules of the transparent copy, the mask, the raster-op copy and the
// tinted silhouette, and the button's layout arithmetic.
#include "controls/buttonex/ButtonLayout.h"
#include "controls/buttonex/Raster.h"

#include <QtTest>
#include <limits>

namespace {

// Sets the top byte to 255, so images made here compare equal whenever their colours do.
QImage filled(int w, int h, QRgb rgb)
{
    QImage im(w, h, QImage::Format_RGB32);
    im.fill(0xFF000000u | rgb);
    return im;
}

// Drops the alpha byte, so results can be compared with plain 0xRRGGBB constants.
QRgb at(const QImage &im, int x, int y)
{
    return im.pixel(x, y) & 0xFFFFFF;
}

// Sets only the image. The colours and the refresh callback keep their defaults, which
// maskUsesDestinationColours relies on.
Surface surfaceOf(const QImage &im)
{
    Surface s;
    s.image = im;
    return s;
}

constexpr OleColor kBlue = 0xFF0000; // pure blue as 0x00BBGGRR
// The same blue in the other byte order: QRgb has red in the high byte and OleColor has it in the
// low one, so the two constants must not be swapped.
constexpr QRgb kBlueRgb = 0x0000FF;

} // namespace

// The first tests compare pixels of small images, and the later ones check the layout functions by
// their numbers alone. The last test returns to the copy routines with extreme coordinates.
class TstRaster : public QObject
{
    Q_OBJECT
private slots:
    void allKeySourceLeavesDestination_data();
    void allKeySourceLeavesDestination();
    void oneBitDifferenceIsCopied();
    void keyFromSourcePixel_data();
    void keyFromSourcePixel();
    void maskUsesDestinationColours();
    void ropInvert();
    void tintedSilhouette_data();
    void tintedSilhouette();
    void clippedAreaDoesNotCrash();

    void accessKeys_data();
    void accessKeys();
    void skinExtent();
    void picturePlacement_data();
    void picturePlacement();
    void captionPlacement();
    void placesFarOffLeaveDestination_data();
    void placesFarOffLeaveDestination();
};

void TstRaster::allKeySourceLeavesDestination_data()
{
    QTest::addColumn<bool>("viaSurface");
    QTest::newRow("DrawTransparent") << false;
    QTest::newRow("BlitTransparent") << true;
}

void TstRaster::allKeySourceLeavesDestination()
{
    QFETCH(bool, viaSurface);
    // Every pixel gets a different colour, so a stray write or a shifted copy cannot go unnoticed.
    QImage dest(6, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            dest.setPixel(x, y, qRgb(x * 40, y * 50, 7));
    const QImage before = dest;
    const Surface src = surfaceOf(filled(4, 3, kBlueRgb));
    if (viaSurface) {
        // The surface shares the image's data only until one of them is written to, so the result
        // has to be taken back from it afterwards.
        Surface d = surfaceOf(dest);
        QVERIFY(BlitTransparent(src, d, kBlue, 1, 1, 0, 0, 4, 3, false));
        dest = d.image;
    } else {
        DrawTransparent(dest, src, 1, 1, 0, 0, 4, 3, kBlue);
    }
    QCOMPARE(dest, before);
}

void TstRaster::oneBitDifferenceIsCopied()
{
    // Key blue; the source has blue with one bit of red (and one of blue) off.
    QImage srcImg = filled(3, 1, kBlueRgb);
    // 0x0100FF and 0x0000FE each miss the key by one step in one channel. Matching is exact, so
    // both are copied and only the middle pixel stays see-through.
    srcImg.setPixel(0, 0, 0xFF0100FFu);
    srcImg.setPixel(2, 0, 0xFF0000FEu);
    QImage dest = filled(3, 1, 0x808080);
    DrawTransparent(dest, surfaceOf(srcImg), 0, 0, 0, 0, 3, 1, kBlue);
    QCOMPARE(at(dest, 0, 0), QRgb(0x0100FF));
    QCOMPARE(at(dest, 1, 0), QRgb(0x808080));
    QCOMPARE(at(dest, 2, 0), QRgb(0x0000FE));
}

void TstRaster::keyFromSourcePixel_data()
{
    // A source whose (0,0) is red and (1,1) green, the rest white.
    QTest::addColumn<QString>("routine");
    QTest::addColumn<QRgb>("seeThrough");
    // The routines take their key from different pixels of the same source. Here green is
    // see-through and the red corner is copied; in the other two rows it is the reverse.
    QTest::newRow("DrawTransparent keys on (1,1)") << "DrawTransparent" << QRgb(0x00FF00);
    QTest::newRow("BlitTransparent keys on (0,0)") << "BlitTransparent" << QRgb(0xFF0000);
    QTest::newRow("BlitMask keys on (0,0)") << "BlitMask" << QRgb(0xFF0000);
}

void TstRaster::keyFromSourcePixel()
{
    QFETCH(QString, routine);
    QFETCH(QRgb, seeThrough);
    QImage srcImg = filled(3, 3, 0xFFFFFF);
    srcImg.setPixel(0, 0, 0xFFFF0000u);
    srcImg.setPixel(1, 1, 0xFF00FF00u);
    const Surface src = surfaceOf(srcImg);
    Surface dest = surfaceOf(filled(3, 3, 0x123456));
    // Only BlitMask paints with these two colours. The transparent copies must give the same
    // result whatever they are.
    dest.backColor = 0x000000;  // 1 bits (key) black
    dest.foreColor = 0xFFFFFF;  // 0 bits white
    if (routine == "DrawTransparent")
        DrawTransparent(dest.image, src, 0, 0, 0, 0, 3, 3, KeyFromSource);
    else if (routine == "BlitTransparent")
        QVERIFY(BlitTransparent(src, dest, KeyFromSource, 0, 0, 0, 0, 3, 3, false));
    else
        QVERIFY(BlitMask(src, dest, KeyFromSource, 0, 0, 0, 0, 3, 3, false));

    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const QRgb s = at(srcImg, x, y);
            QRgb expected;
            // A mask has just two colours: the background colour where the source matches the key
            // and the foreground colour elsewhere.
            if (routine == "BlitMask")
                expected = s == seeThrough ? 0x000000 : 0xFFFFFF;
            else
                expected = s == seeThrough ? 0x123456 : s;
            QCOMPARE(at(dest.image, x, y), expected);
        }
    }
}

void TstRaster::maskUsesDestinationColours()
{
    // System colours are resolved: the default mask surface gives button face
    // for key pixels and button text for the rest.
    QImage srcImg = filled(2, 1, 0x00FF00);
    srcImg.setPixel(1, 0, 0xFF0000FFu);
    Surface dest = surfaceOf(filled(4, 2, 0x777777));
    // The two source pixels land at (1, 1) and (2, 1). The first is green and becomes text colour;
    // the second is the key and becomes face colour.
    QVERIFY(BlitMask(surfaceOf(srcImg), dest, kBlue, 1, 1, 0, 0, 2, 1, false));
    QCOMPARE(at(dest.image, 1, 1), SystemColorRgb(COLOR_BTNTEXT));
    QCOMPARE(at(dest.image, 2, 1), SystemColorRgb(COLOR_BTNFACE));
    QCOMPARE(at(dest.image, 0, 0), QRgb(0x777777));
}

void TstRaster::ropInvert()
{
    Surface dest = surfaceOf(filled(2, 2, 0x0F0F0F));
    int refreshed = 0;
    dest.refresh = [&] { ++refreshed; };
    QVERIFY(BlitRop(surfaceOf(filled(2, 2, 0xF0F00F)), dest, RasterOp::SrcInvert, 0, 0, 0, 0, 2, 2, true));
    // Channel by channel, 0F xor F0 is FF, again FF, and 0F xor 0F is 00.
    QCOMPARE(at(dest.image, 1, 1), QRgb(0xFFFF00));
    // The last argument of the copy asks for a refresh, and the callback runs once for the whole
    // area, not once per pixel.
    QCOMPARE(refreshed, 1);
    // A source without an image makes the copy report failure.
    Surface none;
    QVERIFY(!BlitRop(none, dest, RasterOp::SrcCopy, 0, 0, 0, 0, 2, 2, false));
}

void TstRaster::tintedSilhouette_data()
{
    QTest::addColumn<OleColor>("tint");
    QTest::addColumn<OleColor>("maskFore");
    QTest::addColumn<QRgb>("expected");
    // The tint is red, written 0x0000FF in OleColor order and 0xFF0000 as QRgb. Xor with black
    // leaves it unchanged.
    QTest::newRow("black button text gives the tint") << OleColor(0x0000FF) << SystemColor(COLOR_BTNTEXT) << QRgb(0xFF0000);
    QTest::newRow("grey-text system colour") << SystemColor(COLOR_GRAYTEXT) << SystemColor(COLOR_BTNTEXT)
                                             << SystemColorRgb(COLOR_GRAYTEXT);
    // With a mask foreground other than black the two colours mix: red xor green gives yellow.
    QTest::newRow("tint xor mask foreground") << OleColor(0x0000FF) << OleColor(0x00FF00) << QRgb(0xFFFF00);
}

void TstRaster::tintedSilhouette()
{
    QFETCH(OleColor, tint);
    QFETCH(OleColor, maskFore);
    QFETCH(QRgb, expected);
    // Top-left pixel yellow (not the white background): every yellow pixel
    // stays see-through; white background and the black figure are painted.
    QImage pic = filled(4, 3, 0xFFFFFF);
    pic.setPixel(0, 0, 0xFFFFFF00u);
    pic.setPixel(3, 2, 0xFFFFFF00u);
    pic.setPixel(1, 1, 0xFF000000u);
    pic.setPixel(2, 1, 0xFF000000u);
    QImage dest = filled(6, 5, 0x336699);
    // The work surfaces are larger than the picture and start out black. Only the part the picture
    // needs matters.
    Surface mask = surfaceOf(filled(81, 33, 0));
    mask.foreColor = maskFore;
    Surface tintSurface = surfaceOf(filled(81, 33, 0));
    DrawTinted(surfaceOf(pic), dest, mask, tintSurface, tint, 1, 1, 0, 0, 4, 3, false);
    // The tint surface is left with the tint as its background colour, so the call changes more
    // than the destination.
    QCOMPARE(tintSurface.backColor, tint);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The 4 x 3 picture is placed at (1, 1), so it covers columns 1 to 4 and rows 1 to 3.
            const bool inPic = x >= 1 && y >= 1 && x < 5 && y < 4;
            const bool yellow = inPic && at(pic, x - 1, y - 1) == 0xFFFF00;
            // White and black both end up in the same colour: the result is a silhouette of
            // everything that is not the key, not a tinted picture.
            const QRgb want = (!inPic || yellow) ? QRgb(0x336699) : expected;
            QCOMPARE(at(dest, x, y), want);
        }
    }
}

void TstRaster::clippedAreaDoesNotCrash()
{
    QImage dest = filled(4, 4, 0x101010);
    const Surface src = surfaceOf(filled(3, 3, 0xABCDEF));
    DrawTransparent(dest, src, 2, 2, 0, 0, 3, 3, kBlue);   // runs off the bottom right
    DrawTransparent(dest, src, -2, -2, 0, 0, 3, 3, kBlue); // and off the top left
    // The first copy covers only (2, 2) to (3, 3) after clipping and the second only (0, 0), so
    // (1, 2) belongs to neither.
    QCOMPARE(at(dest, 3, 3), QRgb(0xABCDEF));
    QCOMPARE(at(dest, 0, 0), QRgb(0xABCDEF));
    QCOMPARE(at(dest, 1, 2), QRgb(0x101010));
    QImage empty;
    // A null destination is left null; the call does not create an image.
    DrawTransparent(empty, src, 0, 0, 0, 0, 3, 3, kBlue);
    QVERIFY(empty.isNull());
}

// ---- layout arithmetic ----

void TstRaster::accessKeys_data()
{
    QTest::addColumn<QStringList>("captions"); // set in order
    QTest::addColumn<QString>("key");
    QTest::newRow("&Play") << QStringList{"&Play"} << "P";
    QTest::newRow("Save && E&xit") << QStringList{"Save && E&xit"} << "x";
    // The same caption as in the next row, but with no earlier key to keep, so the result is
    // empty.
    QTest::newRow("A&&B keeps none") << QStringList{"A&&B"} << "";
    QTest::newRow("A&&B after &Play keeps P") << QStringList{"&Play", "A&&B"} << "P";
    QTest::newRow("Stop& is empty") << QStringList{"&Play", "Stop&"} << "";
    QTest::newRow("Stop after &Play") << QStringList{"&Play", "Stop"} << "P";
    QTest::newRow("Chinese") << QStringList{"频道(&C)"} << "C";
}

void TstRaster::accessKeys()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, key);
    // Starts without a key and passes each result on to the next call, as the function itself
    // holds no state.
    QString current;
    for (const QString &c : captions)
        current = buttonex::AccessKeyFromCaption(c, current);
    QCOMPARE(current, key);
}

void TstRaster::skinExtent()
{
    // 100 x 40 pixels = 2646 x 1058 HiMetric -> 1503.4 x 601.1 twips.
    QCOMPARE(qRound(buttonex::SkinExtentTwips(100) * 10), 15034);
    QCOMPARE(qRound(buttonex::SkinExtentTwips(40) * 10), 6011);
    // The extent is slightly more than 15 twips per pixel, 1503.4 instead of 1500. Rounding still
    // gives back the original size: 1503.4 / 15 = 100.2.
    QCOMPARE(buttonex::TwipsToPixels(buttonex::SkinExtentTwips(100)), 100);
    QCOMPARE(buttonex::TwipsToPixels(buttonex::SkinExtentTwips(62)), 62);
    // 1640 HiMetric is 61.98 pixels at 96 per inch, so the result must be rounded; cutting it off
    // would make the skin one pixel too narrow.
    QCOMPARE(buttonex::HiMetricToPixels(1640), 62);
    QCOMPARE(buttonex::HiMetricToPixels(450), 17);
}

void TstRaster::picturePlacement_data()
{
    QTest::addColumn<int>("appearance");
    QTest::addColumn<int>("state");
    QTest::addColumn<float>("pictureHeight");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("framed, centred") << 1 << 1 << 10.0f << QPoint(6, 7);   // 24/2 - 10/2
    QTest::newRow("pressed shifts") << 1 << 0 << 10.0f << QPoint(7, 8);
    // Centring would give 12 - 20 = -8, so the margin of 6 takes over and the picture runs off the
    // bottom instead of the top.
    QTest::newRow("tall picture at margin") << 1 << 1 << 40.0f << QPoint(6, 6);
    QTest::newRow("skinned margin 0") << 2 << 2 << 40.0f << QPoint(0, 0);
    // Half of 9 is taken as 4, so the picture sits at 12 - 4 = 8.
    QTest::newRow("odd heights") << 1 << 1 << 9.0f << QPoint(6, 8);       // 12 - 4
}

void TstRaster::picturePlacement()
{
    QFETCH(int, appearance);
    QFETCH(int, state);
    QFETCH(float, pictureHeight);
    QFETCH(QPoint, expected);
    QCOMPARE(buttonex::PlacePicture(appearance, 24.0f, pictureHeight, state, 0, 0), expected);
}

void TstRaster::captionPlacement()
{
    buttonex::CaptionInput in;
    in.scaleWidth = 80;
    in.scaleHeight = 24;
    in.textWidth = 31;
    in.textHeight = 15;
    // Halves of the text size are cut off: 31 gives 15 and 15 gives 7, so the caption is at (25,
    // 5).
    QCOMPARE(buttonex::PlaceCaption(in), QPoint(40 - 15, 12 - 7));
    in.state = buttonex::StateDown;
    in.pictureAssigned = true; // pressed: -1 for the picture, +1 for the press
    // The input is built up from call to call, so the sizes above still apply. Horizontally the
    // two shifts cancel out; vertically only the press counts, giving (25, 6).
    QCOMPARE(buttonex::PlaceCaption(in), QPoint(40 - 15, 13 - 7));
    in.pictureShown = true; // centred between the picture's right edge and the control's
    in.pictureLeft = 7;
    in.pictureWidth = 16;
    in.offsetX = 2;
    in.offsetY = -1;
    // The picture covers columns 7 to 22. The middle of the rest is (80 + 22) / 2 = 51, and 51 -
    // 15 + 1 + 2 = 39. Vertically the press and the offset cancel out, which leaves 5.
    QCOMPARE(buttonex::PlaceCaption(in), QPoint((80 + 22) / 2 - 15 + 1 + 2, 12 - 7 + 1 - 1));
}

// Places and sizes anywhere in the int range: nothing of the destination
// changes when the area lies wholly off it, and no sum overflows.
void TstRaster::placesFarOffLeaveDestination_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QList<int>>("area"); // dx, dy, sx, sy, w, h
    const int max = std::numeric_limits<int>::max(), min = std::numeric_limits<int>::min();
    for (const char *call : {"DrawTransparent", "BlitTransparent", "BlitMask", "BlitRop"}) {
        // Adding the width of 4 to this position would overflow an int, so clipping has to work
        // without forming that sum.
        QTest::addRow("%s, dx max", call) << call << QList<int>{max, 0, 0, 0, 4, 4};
        QTest::addRow("%s, dx min", call) << call << QList<int>{min, 0, 0, 0, 4, 4};
        // The smallest int plus the largest is -1, so even this huge area ends above row 0 and
        // must touch nothing.
        QTest::addRow("%s, dy min, w and h max", call) << call << QList<int>{0, min, 0, 0, max, max};
        QTest::addRow("%s, dx max - 1, w max", call) << call << QList<int>{max - 1, 0, 0, 0, max, 4};
    }
    // Here the destination is in range and the area lies off the source instead, so there is
    // nothing to copy from.
    QTest::newRow("BlitRop, sx max") << "BlitRop" << QList<int>{0, 0, max, 0, 4, 4};
    QTest::newRow("BlitRop, sy min, w and h max") << "BlitRop" << QList<int>{0, 0, 0, min, max, max};
    QTest::newRow("BlitTransparent, sx max") << "BlitTransparent" << QList<int>{0, 0, max, 0, 4, 4};
}

void TstRaster::placesFarOffLeaveDestination()
{
    QFETCH(QString, call);
    QFETCH(QList<int>, area);
    const int dx = area[0], dy = area[1], sx = area[2], sy = area[3], w = area[4], h = area[5];
    const QImage before = filled(6, 5, 0x00FF00);
    // Neither the key colour nor zero, so a pixel wrongly copied or combined by xor would change
    // the green destination.
    Surface src = surfaceOf(filled(4, 4, 0x123456));
    Surface dest = surfaceOf(before);
    // The Blit calls must return true although nothing is drawn: an area that is clipped away
    // completely is not a failure, unlike a source without an image.
    if (call == QLatin1String("DrawTransparent"))
        DrawTransparent(dest.image, src, dx, dy, sx, sy, w, h, kBlue);
    else if (call == QLatin1String("BlitTransparent"))
        QVERIFY(BlitTransparent(src, dest, kBlue, dx, dy, sx, sy, w, h, false));
    else if (call == QLatin1String("BlitMask"))
        QVERIFY(BlitMask(src, dest, kBlue, dx, dy, sx, sy, w, h, false));
    else
        QVERIFY(BlitRop(src, dest, RasterOp::SrcInvert, dx, dy, sx, sy, w, h, false));
    QCOMPARE(dest.image, before);
}

// No window system is needed, since the tests work on images and numbers only and create no
// widgets.
QTEST_GUILESS_MAIN(TstRaster)
#include "tst_buttonex_raster.moc"
