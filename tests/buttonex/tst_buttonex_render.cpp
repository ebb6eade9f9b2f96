// What ButtonEx draws: the framed look per state, Appearance and focus look,
// the skinned look and its outline and size, pictures and captions.
#include "controls/buttonex/ButtonEx.h"
#include "controls/buttonex/ButtonExFactory.h"
#include "tests/buttonex/ButtonTestPictures.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

using namespace buttonex;
using namespace buttontest;

namespace {

// A restored button without caption: only the frame shows.
void plain(ButtonEx &b)
{
    // A failed QVERIFY returns only from plain(), not from the test that called it. The failure is
    // still recorded, but the caller runs on.
    QVERIFY(b.ReadProperties(PropertyBag()));
    b.setCaption(QString());
}

// The conversion to RGB32 gives the images one common format, so two shots can be compared whole
// with QCOMPARE. It also drops the alpha; tests that need transparency read SurfaceImage()
// instead.
QImage shot(ButtonEx &b)
{
    return b.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Only an exact match counts, so a blended edge pixel is not taken for the colour. Callers pass
// the colour without an alpha byte.
bool containsColour(const QImage &im, QRgb c)
{
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (rgb(im, x, y) == c)
                return true;
    return false;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// of its own: it fills the table for the slot of the same name, which then runs once per row and
// fetches the columns by their names.
class TstRender : public QObject
{
    Q_OBJECT
private slots:
    void framedLook_data();
    void framedLook();
    void toggleDrawsFromValue();
    void skinnedLook_data();
    void skinnedLook();
    void disabledSkinned();
    void skinSizeAndNestedRedraw();
    void pictureTransparentAndTinted_data();
    void pictureTransparentAndTinted();
    void captionCentredAndEmbossed();
    void captionOfReadDesign_data();
    void captionOfReadDesign();
    void screenshots();
    void extremeSavedOffsets_data();
    void extremeSavedOffsets();
};

void TstRender::framedLook_data()
{
    QTest::addColumn<int>("appearance");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("focus");
    QTest::addColumn<bool>("userMode");
    // Pixels (0,0), (1,1), (2,2), (79,23) and the focus dot at (4,4).
    QTest::addColumn<QList<QRgb>>("pixels");
    // The focus dot is the face colour inverted. The mask clears the alpha byte that ~ would set:
    // a face of 0xF0F0F0 would give 0x0F0F0F, not 0xFF0F0F0F.
    const QRgb F = sys(COLOR_BTNFACE), L = sys(COLOR_3DLIGHT), H = sys(COLOR_BTNHIGHLIGHT),
               S = sys(COLOR_BTNSHADOW), D = sys(COLOR_3DDKSHADOW), W = sys(COLOR_WINDOWFRAME),
               I = ~F & 0xFFFFFF;
    QTest::newRow("raised normal") << 1 << 1 << false << true << QList<QRgb>{L, H, F, D, F};
    // The focus look puts a window frame line outermost and moves the bevel in by one pixel: L
    // goes from (0,0) to (1,1) and H from (1,1) to (2,2).
    QTest::newRow("raised normal, focus") << 1 << 1 << true << true << QList<QRgb>{W, L, H, W, I};
    // Outside user mode the focus look is suppressed, so the list is the same as for the unfocused
    // button.
    QTest::newRow("raised normal, focus in designer") << 1 << 1 << true << false << QList<QRgb>{L, H, F, D, F};
    QTest::newRow("flat normal") << 0 << 1 << false << true << QList<QRgb>{F, F, F, F, F};
    // A flat button at rest shows no focus either, not even the dot. In state 2 it takes on the
    // raised look, with focus and without, as the next two rows expect.
    QTest::newRow("flat normal, focus") << 0 << 1 << true << true << QList<QRgb>{F, F, F, F, F};
    QTest::newRow("flat over") << 0 << 2 << false << true << QList<QRgb>{L, H, F, D, F};
    QTest::newRow("flat over, focus") << 0 << 2 << true << true << QList<QRgb>{W, L, H, W, I};
    QTest::newRow("skinned without SkinUp is flat") << 2 << 1 << false << true << QList<QRgb>{F, F, F, F, F};
    // Pressing turns the light round: shadow colours at the top left, highlight at the bottom
    // right.
    QTest::newRow("pressed") << 1 << 0 << false << true << QList<QRgb>{S, D, F, H, F};
    // With focus the pressed bevel is a single shadow line inside the window frame, so (2,2) is
    // already face colour, where a raised button has H.
    QTest::newRow("pressed, focus") << 1 << 0 << true << true << QList<QRgb>{W, S, F, W, I};
    // State 3 draws no edge at all, yet the focus dot stays.
    QTest::newRow("state 3, focus") << 1 << 3 << true << true << QList<QRgb>{F, F, F, F, I};
}

void TstRender::framedLook()
{
    QFETCH(int, appearance);
    QFETCH(int, state);
    QFETCH(bool, focus);
    QFETCH(bool, userMode);
    QFETCH(QList<QRgb>, pixels);
    ButtonEx b;
    plain(b);
    b.setUserMode(userMode);
    b.setAppearance(appearance);
    b.setDisplayAsDefault(focus); // the default-button display shows the focus look
    // Drawn after the setters, so that the grab below shows the state asked for, whatever state
    // they left behind.
    b.DrawButton(state);
    QVERIFY(b.Opaque());
    QCOMPARE(b.ButtonState(), state);
    const QImage im = shot(b);
    // The points below rely on this size: (79,23) is the last pixel of an 80 x 24 control.
    QCOMPARE(im.size(), QSize(80, 24));
    // Same order as the colours in the "pixels" column; each row must list five, because the loop
    // indexes both lists together.
    const QList<QPoint> at = {{0, 0}, {1, 1}, {2, 2}, {79, 23}, {4, 4}};
    for (int i = 0; i < at.size(); ++i)
        QVERIFY2(rgb(im, at[i].x(), at[i].y()) == pixels[i],
                 qPrintable(QString("pixel %1,%2 is %3").arg(at[i].x()).arg(at[i].y()).arg(rgb(im, at[i].x(), at[i].y()), 6, 16)));
}

void TstRender::toggleDrawsFromValue()
{
    // The push button serves as the reference. Both have the same size and no caption, so whole
    // images can be compared.
    ButtonEx push, toggle;
    plain(push);
    plain(toggle);
    toggle.setStyle(1);
    push.DrawButton(StateDown);
    const QImage down = shot(push);
    push.DrawButton(StateUp);
    const QImage up = shot(push);

    // With value 0 the toggle is held down: asking for 0, 1 or 2 ends in StateDown each time.
    toggle.setValue(0);
    for (int asked : {0, 1, 2}) {
        toggle.DrawButton(asked);
        QCOMPARE(toggle.ButtonState(), int(StateDown));
        QCOMPARE(shot(toggle), down);
    }
    // With value 1 a request for StateDown ends in StateUp, while StateOver is taken as asked.
    toggle.setValue(1);
    toggle.DrawButton(StateDown);
    QCOMPARE(toggle.ButtonState(), int(StateUp));
    QCOMPARE(shot(toggle), up);
    toggle.DrawButton(StateOver);
    QCOMPARE(toggle.ButtonState(), int(StateOver));
}

void TstRender::skinnedLook_data()
{
    // Unassigned and empty are different cases: an assigned picture without an image already
    // switches to the skinned look, while no picture at all keeps the button framed and opaque.
    QTest::addColumn<QString>("skinUp"); // none, empty, real
    QTest::newRow("unassigned SkinUp") << "none";
    QTest::newRow("empty SkinUp") << "empty";
    QTest::newRow("real SkinUp") << "real";
}

void TstRender::skinnedLook()
{
    QFETCH(QString, skinUp);
    ButtonEx b;
    plain(b);
    b.setAppearance(2);
    // Created after setAppearance and before the skin is set, so it counts only the resizes the
    // skin causes.
    QSignalSpy resized(&b, &ButtonEx::Resize);
    if (skinUp == "empty")
        b.setSkinUp(MakePicture());
    else if (skinUp == "real")
        b.setSkinUp(skinWithHole(30, 12, 0x22AA44, 3));
    // Taken from the surface because shot() would lose the alpha values checked below.
    const QImage surface = b.SurfaceImage();
    if (skinUp == "none") {
        QVERIFY(b.Opaque());
        QCOMPARE(rgb(shot(b), 0, 0), sys(COLOR_BTNFACE));
        QCOMPARE(b.size(), QSize(80, 24));
        QVERIFY(b.Outline().isEmpty());
    } else if (skinUp == "empty") {
        // Transparent, no outline, no change of size.
        QVERIFY(!b.Opaque());
        QCOMPARE(qAlpha(surface.pixel(40, 12)), 0);
        QCOMPARE(b.size(), QSize(80, 24));
        QVERIFY(b.Outline().isEmpty());
        QCOMPARE(resized.size(), 0);
    } else {
        QVERIFY(!b.Opaque());
        QCOMPARE(b.size(), QSize(30, 12));
        // One assignment must give one Resize, even though the size change itself leads to another
        // drawing.
        QCOMPARE(resized.size(), 1);
        QCOMPARE(b.mask(), b.Outline());
        // The hole of 3 covers x and y from 0 to 2 in the top left corner: (2,2) is its last
        // pixel, (3,0) the first one beside it. (29,11) is the far corner of the 30 x 12 skin.
        QVERIFY(!b.Outline().contains(QPoint(0, 0)));
        QVERIFY(!b.Outline().contains(QPoint(2, 2)));
        QVERIFY(b.Outline().contains(QPoint(3, 0)));
        QVERIFY(b.Outline().contains(QPoint(29, 11)));
        QCOMPARE(qAlpha(surface.pixel(1, 1)), 0);
        QCOMPARE(surface.pixel(10, 5) & 0xFFFFFF, QRgb(0x22AA44));
        // Back to the framed look: opaque again, no outline, the size stays.
        b.setAppearance(1);
        QVERIFY(b.Opaque());
        QVERIFY(b.Outline().isEmpty());
        // A mask left on the widget would go on clipping the framed button to the shape of the old
        // skin.
        QVERIFY(b.mask().isEmpty());
        QCOMPARE(b.size(), QSize(30, 12));
    }
}

void TstRender::disabledSkinned()
{
    ButtonEx b;
    plain(b);
    b.setAppearance(2);
    // Both skins have the same size, so changing from one to the other tests the choice of picture
    // without a resize.
    const PictureRef up = skinWithHole(40, 16, 0x00AA00);
    const PictureRef disabled = skinWithHole(40, 16, 0xAA0000);
    b.setSkinUp(up);
    b.setCaption("频道");
    b.DrawButton(StateOver);
    const QImage enabledLook = shot(b);
    // The enabled look must hold no pure white, or finding white in the disabled look at the end
    // would prove nothing about the embossed caption.
    QVERIFY(!containsColour(enabledLook, 0xFFFFFF));

    b.setEnabled(false);
    QCOMPARE(b.BackgroundPicture(), up); // no SkinDisabled: SkinUp
    b.setSkinDisabled(disabled);
    // While the button is disabled, the state asked for does not matter.
    for (int asked : {0, 1, 2}) {
        b.DrawButton(asked);
        QCOMPARE(b.ButtonState(), int(StateDisabled));
        QCOMPARE(b.BackgroundPicture(), disabled);
    }
    const QImage look = shot(b);
    QCOMPARE(rgb(look, 1, 1), QRgb(0xAA0000));
    QVERIFY(containsColour(look, 0xFFFFFF)); // embossed caption: the light copy
}

void TstRender::skinSizeAndNestedRedraw()
{
    ButtonEx b;
    plain(b);
    b.setAppearance(2);
    // The state is set before any skin is assigned, so that the setters below draw in StateOver.
    b.DrawButton(StateOver);
    QSignalSpy resized(&b, &ButtonEx::Resize);
    const PictureRef over = skinWithHole(100, 40, 0xCC0000);
    const PictureRef up = skinWithHole(100, 40, 0x00CC00);
    b.setSkinOver(over); // SkinUp unassigned: still framed, no resize
    QCOMPARE(resized.size(), 0);
    b.setSkinUp(up);     // drawn in state 2 -> SkinOver, and the size changes
    QCOMPARE(resized.size(), 1);
    QCOMPARE(b.size(), QSize(100, 40));
    // Compared in tenths of a twip to avoid exact floating point: 15034 means 1503.4 twips for 100
    // pixels, and 6011 means 601.1 for 40, both a little over 15 per pixel.
    QCOMPARE(qRound(b.SkinExtentTwips().width() * 10), 15034);
    QCOMPARE(qRound(b.SkinExtentTwips().height() * 10), 6011);
    // The nested drawing of the resize ends the first drawing in SkinUp, state 1.
    QCOMPARE(b.ButtonState(), int(StateUp));
    QCOMPARE(b.BackgroundPicture(), up);
    QCOMPARE(rgb(shot(b), 50, 20), QRgb(0x00CC00));
    // The next drawing in the same size shows the requested skin.
    b.DrawButton(StateOver);
    QCOMPARE(resized.size(), 1);
    QCOMPARE(b.ButtonState(), int(StateOver));
    QCOMPARE(rgb(shot(b), 50, 20), QRgb(0xCC0000));
}

void TstRender::pictureTransparentAndTinted_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("enabled");
    // OLE colours hold blue in the high byte, so 0xFF0000 here is the picture's blue corner, not
    // red.
    QTest::addColumn<OleColor>("transparent");
    QTest::addColumn<QPoint>("origin");    // where the picture's (0,0) lands
    QTest::addColumn<QRgb>("figure");      // colour of the figure pixel (2,2)
    QTest::addColumn<bool>("cornerShows"); // whether the blue corner pixel is drawn
    const QRgb red = 0x990000;
    // The picture is centred vertically: (24 - 8) / 2 = 8. In the pressed row below, both
    // coordinates move by one, to (7,9).
    QTest::newRow("plain") << 1 << false << true << OleColor(0xFF0000) << QPoint(6, 8) << red << false;
    QTest::newRow("plain, pressed shifts") << 0 << false << true << OleColor(0xFF0000) << QPoint(7, 9) << red << false;
    // The key is read from the picture's pixel (1,1), which is white. White becomes transparent
    // and the blue corner is drawn.
    QTest::newRow("key -1 from (1,1)") << 1 << false << true << KeyFromSource << QPoint(6, 8) << red << true;
    // The highlight colour replaces the figure's red only in this row, with the option on and
    // state 2; the next row has it off and keeps the red.
    QTest::newRow("highlighted over") << 2 << true << true << OleColor(0xFF0000) << QPoint(6, 8) << QRgb(0x00FF00) << false;
    QTest::newRow("highlight off over") << 2 << false << true << OleColor(0xFF0000) << QPoint(6, 8) << red << false;
    QTest::newRow("disabled normal is grey") << 1 << false << false << OleColor(0xFF0000) << QPoint(6, 8)
                                             << sys(COLOR_GRAYTEXT) << false;
}

void TstRender::pictureTransparentAndTinted()
{
    QFETCH(int, state);
    QFETCH(bool, highlight);
    QFETCH(bool, enabled);
    QFETCH(OleColor, transparent);
    QFETCH(QPoint, origin);
    QFETCH(QRgb, figure);
    QFETCH(bool, cornerShows);
    // 10 x 8: blue (0,0) corner, white (1,1), dark red elsewhere.
    QImage pic(10, 8, QImage::Format_RGB32);
    pic.fill(0xFF990000u);
    pic.setPixel(0, 0, 0xFF0000FFu);
    pic.setPixel(1, 1, 0xFFFFFFFFu);
    ButtonEx b;
    plain(b);
    b.setAppearance(0);
    b.setPicture(MakePicture(pic));
    b.setHighlightColor(0x00FF00);
    b.setHighlightPicture(highlight);
    b.setTransparentColor(transparent);
    b.setEnabled(enabled);
    b.DrawButton(state);
    const QImage im = b.SurfaceImage();
    QCOMPARE(b.PicturePosition(), origin);
    // Pixel (2,2) of the picture is neither the corner nor the white key pixel. With the origin at
    // (6,8) it is read at (8,10).
    QCOMPARE(im.pixel(origin + QPoint(2, 2)) & 0xFFFFFF, figure);
    const QRgb corner = im.pixel(origin) & 0xFFFFFF;
    // A transparent corner lets the button face through, so any other colour there means the
    // corner pixel was drawn.
    QCOMPARE(corner != sys(COLOR_BTNFACE), cornerShows);
}

void TstRender::captionOfReadDesign_data()
{
    QTest::addColumn<QString>("design");
    // The rows spell the key both as Caption and as caption; either must be found.
    QTest::newRow("framed") << "Caption = \"频道切换\"\n";
    QTest::newRow("flat, offset") << "appearance = 0\ncaption = \"FM\"\ncaptionoffsetx = 3\n";
    QTest::newRow("reading stops after the caption") << "caption = \"kept\"\ncaptionoffsety = \"tall\"\n";
}

// A control read from its design shows the caption the design names, as a
// full redraw of it would.
void TstRender::captionOfReadDesign()
{
    QFETCH(QString, design);
    ButtonEx b;
    b.resize(81, 25);
    // The result is not checked, because the last row has a value that is not a number and its
    // reading ends early.
    b.ReadProperties(PropertyBag::fromText(design, QString()));
    // A deep copy, independent of the surface that the next drawing changes.
    const QImage read = b.SurfaceImage().copy();
    // Redrawn in the state it already has, so any difference comes from what reading left undrawn.
    b.DrawButton(b.ButtonState());
    QCOMPARE(read, b.SurfaceImage());
    b.setCaption(QString());
    // Without this, two images that both lack the caption would pass the comparison above.
    QVERIFY(read != b.SurfaceImage()); // the caption is there
}

void TstRender::captionCentredAndEmbossed()
{
    ButtonEx b;
    QVERIFY(b.ReadProperties(PropertyBag()));
    // Flat, so that no frame pixel is counted as part of the caption.
    b.setAppearance(0);
    b.setCaption("频道切换");
    const QImage im = shot(b);
    // Start values beyond both ends of the 80 pixel width, so the first caption pixel sets both.
    // If nothing is drawn, -1 > 1020 is false and the test fails.
    int left = 1000, right = -1;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (rgb(im, x, y) != sys(COLOR_BTNFACE)) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
    QVERIFY(right > left + 20);                // four characters drawn whole
    // 40 is half the width of 80. The tolerance leaves room for uneven margins in the glyphs: a
    // caption from 16 to 63 has its middle at 39.
    QVERIFY(qAbs((left + right) / 2 - 40) <= 2); // centred on the whole width
    // A doubled ampersand stands for a literal one, a single one marks the next letter as the
    // access key, so the two captions must look different.
    b.setCaption("A&&B");
    const QImage amp = shot(b);
    b.setCaption("A&B");
    QVERIFY(shot(b) != amp);
}

void TstRender::screenshots()
{
    // Saves pictures to look at and compares nothing. The folder must exist already, since save()
    // does not create it and its result is ignored.
    const QString folder = qEnvironmentVariable("LUMO_BUTTONEX_SHOTS");
    if (folder.isEmpty())
        QSKIP("set LUMO_BUTTONEX_SHOTS to a folder to save screenshots");
    // ButtonEx1 as the main window places it, over the window's background.
    QWidget form;
    form.resize(349, 328);
    QPalette pal;
    pal.setBrush(QPalette::Window, QPixmap(testsupport::sourcePath("res/form1_back.png")));
    form.setPalette(pal);
    form.setAutoFillBackground(true);
    ButtonEx *b = LoadButtonEx(&form, testsupport::sourcePath("res/ButtonEx1.design"));
    b->move(265, 27);
    b->setToolTip("频道切换");
    b->grab().save(folder + "/buttonex-up.png");
    b->DrawButton(StateOver);
    b->grab().save(folder + "/buttonex-over.png");
    // The crop starts at (240,10), so the button placed at (265,27) appears at (25,17), and at
    // (100,68) once enlarged four times.
    form.grab(QRect(240, 10, 100, 50)).scaled(400, 200).save(folder + "/buttonex-form.png");

    ButtonEx framed;
    QVERIFY(framed.ReadProperties(PropertyBag()));
    framed.resize(120, 32);
    QImage pic(16, 16, QImage::Format_RGB32);
    pic.fill(0xFF0000FFu);
    // The temporary painter is destroyed at the end of this statement, so the painting is finished
    // before the picture is made from the image.
    QPainter(&pic).fillRect(3, 3, 10, 10, QColor(200, 30, 30));
    framed.setPicture(MakePicture(pic));
    framed.setCaption("频道&切换");
    // Five rows of 40 pixels, one per look. A 120 x 32 button drawn at x = 5 and 4 pixels into its
    // row has an even margin on all sides.
    QImage sheet(130, 5 * 40, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    framed.DrawButton(StateUp);
    p.drawImage(5, 4, framed.grab().toImage());
    framed.DrawButton(StateOver);
    p.drawImage(5, 44, framed.grab().toImage());
    framed.DrawButton(StateDown);
    p.drawImage(5, 84, framed.grab().toImage());
    framed.setDisplayAsDefault(true);
    framed.DrawButton(StateUp);
    p.drawImage(5, 124, framed.grab().toImage());
    framed.setDisplayAsDefault(false);
    // No DrawButton follows: the last row shows the look that setEnabled leaves.
    framed.setEnabled(false);
    p.drawImage(5, 164, framed.grab().toImage());
    p.end();
    sheet.scaled(260, 400).save(folder + "/buttonex-framed.png");
}

// Offsets from a saved design at the ends of the 32-bit range: adding them to
// a place overflowed. What is pushed off the control is simply not drawn; what
// stays is drawn as without the offset.
void TstRender::extremeSavedOffsets_data()
{
    QTest::addColumn<QString>("key");
    // Wider than int, so the table can spell out both ends of the 32-bit range; the value is
    // narrowed only when written to the bag.
    QTest::addColumn<qint64>("value");
    QTest::addColumn<bool>("pictureStays"); // the caption is always pushed off with these
    QTest::newRow("CaptionOffsetX max") << "CaptionOffsetX" << qint64(2147483647) << true;
    QTest::newRow("CaptionOffsetY min") << "CaptionOffsetY" << qint64(-2147483648LL) << true;
    // The caption is centred between the picture's right edge and the control's.
    QTest::newRow("PictureOffsetX max") << "PictureOffsetX" << qint64(2147483647) << false;
    QTest::newRow("PictureOffsetX min") << "PictureOffsetX" << qint64(-2147483648LL) << false;
}

void TstRender::extremeSavedOffsets()
{
    QFETCH(QString, key);
    QFETCH(qint64, value);
    QFETCH(bool, pictureStays);

    QImage square(12, 12, QImage::Format_RGB32);
    square.fill(0xFFFF0000u); // red, not the transparent colour
    const PictureRef picture = MakePicture(square);
    // Builds the saved design for both buttons, so they differ only in the parts passed as
    // arguments. The offset goes under the key of the current row.
    const auto design = [&](bool withPicture, bool withCaption, qint64 offset) {
        PropertyBag bag;
        bag.WriteProperty(QStringLiteral("Caption"), withCaption ? QStringLiteral("Ab") : QString());
        if (withPicture)
            bag.WriteProperty(QStringLiteral("Picture"), QVariant::fromValue(picture));
        // 0 means no offset entry at all, which is how the expected button is read.
        if (offset)
            bag.WriteProperty(key, int(offset));
        return bag;
    };

    for (int state : {StateDown, StateUp, StateOver}) {
        // A fresh pair for each state, so nothing carries over from the previous drawing.
        ButtonEx b, expected;
        QVERIFY(b.ReadProperties(design(true, true, value)));
        // The expected button never has a caption, and has the picture only where the row says it
        // stays. For PictureOffsetX the comparison is therefore with a bare frame.
        QVERIFY(expected.ReadProperties(design(pictureStays, false, 0)));
        b.DrawButton(state);
        expected.DrawButton(state);
        QCOMPARE(shot(b), shot(expected));
    }
}

// Creates the application object that widgets need before any test runs. The moc file is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstRender)
#include "tst_buttonex_render.moc"
