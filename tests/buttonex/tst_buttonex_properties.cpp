// Properties of ButtonEx: defaults of a new and a restored instance, what each
// setter redraws, access keys, saved designs read back and written.
#include "controls/buttonex/ButtonEx.h"
#include "controls/buttonex/ButtonExFactory.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace buttonex;

// The tests build their own buttons, so there is no shared fixture. Most of these buttons are
// never shown, as properties, state and the surface can be checked without a window.
class TstProperties : public QObject
{
    Q_OBJECT
private slots:
    void defaults_data();
    void defaults();
    void accessKeyFromCaption_data();
    void accessKeyFromCaption();
    void setterRedraws_data();
    void setterRedraws();
    void enabledTrueMakesStateNormal();
    void lowerCaseKeysAndShortNumbers();
    void savedDesignOfButtonEx1();
    void missingDesignGivesDefaults();
    void writeOnlyNonDefaults();
    void roundTripThroughDesignFile();
    void unconvertibleValueStopsReading();
    void malformedDesignLinesAreSkipped();
    void mousePointerOutOf16Bits();
    void loadPictureCases();
};

void TstProperties::defaults_data()
{
    QTest::addColumn<bool>("restored");
    QTest::newRow("new instance") << false;
    QTest::newRow("restored without keys") << true;
}

void TstProperties::defaults()
{
    QFETCH(bool, restored);
    ButtonEx b;
    // The two ways a button comes to life: restored from a saved design, here one without keys, or
    // placed as a new control.
    if (restored)
        QVERIFY(b.ReadProperties(PropertyBag()));
    else
        b.InitProperties();
    QCOMPARE(b.Appearance(), 1);
    // The high bit marks a system colour and the low byte is its index: 0x0F is the button face,
    // and 0x12 further down is the button text.
    QCOMPARE(b.BackColor(), OleColor(0x8000000F));
    QCOMPARE(b.Caption(), QString("ButtonEx1"));
    QCOMPARE(b.CaptionOffsetX(), 0);
    QCOMPARE(b.CaptionOffsetY(), 0);
    QCOMPARE(b.Enabled(), true);
    QCOMPARE(b.ForeColor(), OleColor(0x80000012));
    QVERIFY(b.Font());
    // Compares the fonts by value, not the references to them.
    QCOMPARE(*b.Font(), *b.AmbientFont());
    QCOMPARE(b.HighlightColor(), OleColor(0x80000012));
    QCOMPARE(b.HighlightPicture(), false);
    QCOMPARE(b.MousePointer(), 0);
    QCOMPARE(b.RightToLeft(), false);
    QCOMPARE(b.Style(), 0);
    QCOMPARE(b.ToolTipText(), QString());
    // The order is 0x00BBGGRR, so this is pure blue.
    QCOMPARE(b.TransparentColor(), OleColor(0xFF0000));
    QCOMPARE(b.Value(), 1);
    QCOMPARE(b.WhatsThisHelpID(), 0);
    QCOMPARE(b.ButtonState(), int(StateUp)); // the last drawing is Value's
    // All eleven picture properties. writeOnlyNonDefaults expects the same number to be written
    // for a new instance.
    const QList<PictureRef> pictures = {b.MouseIcon(), b.Picture(), b.PictureDisabled(), b.PictureDown(),
                                        b.PictureFocus(), b.PictureOver(), b.SkinDisabled(), b.SkinDown(),
                                        b.SkinFocus(), b.SkinOver(), b.SkinUp()};
    for (const PictureRef &p : pictures) {
        // A new instance gets assigned but empty pictures; a restored one none.
        QCOMPARE(bool(p), !restored);
        // For a restored button the reference is null, so this also relies on HasImage accepting
        // null.
        QVERIFY(!HasImage(p));
    }
    QCOMPARE(b.size(), QSize(80, 24));
}

void TstProperties::accessKeyFromCaption_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("key");
    QTest::newRow("&Play") << QStringList{"&Play"} << "P";
    // The doubled ampersand is a literal one and is stepped over; the single one before x marks
    // the key.
    QTest::newRow("Save && E&xit") << QStringList{"Save && E&xit"} << "x";
    // A caption with only a doubled ampersand leaves the earlier key in force.
    QTest::newRow("A&&B unchanged") << QStringList{"&Play", "A&&B"} << "P";
    // An ampersand with nothing after it clears the key, unlike a caption without an ampersand in
    // the next row, which keeps it.
    QTest::newRow("Stop& empty") << QStringList{"&Play", "Stop&"} << "";
    QTest::newRow("Stop after &Play") << QStringList{"&Play", "Stop"} << "P";
}

void TstProperties::accessKeyFromCaption()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, key);
    ButtonEx b;
    // The captions are set one after another on the same button, because the key can depend on the
    // one before.
    for (const QString &c : captions)
        b.setCaption(c);
    QCOMPARE(b.AccessKeys(), key);
}

using Setter = std::function<void(ButtonEx &)>;
// Lets the test table hold a setter as a column value.
Q_DECLARE_METATYPE(Setter)

void TstProperties::setterRedraws_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<Setter>("set");
    QTest::addColumn<int>("drawnState"); // -1: no drawing
    const PictureRef pic = MakePicture(QImage(4, 4, QImage::Format_RGB32));
    // The button starts in state 2 (under the pointer), push style.
    const auto row = [](const char *name, Setter s, int state) {
        // The row name is also the property name that PropertyChanged has to report, so it must
        // match exactly.
        QTest::newRow(name) << QString(name) << s << state;
    };
    row("Appearance", [](ButtonEx &b) { b.setAppearance(0); }, 2);
    row("BackColor", [](ButtonEx &b) { b.setBackColor(0xFFFFFF); }, 2);
    row("Caption", [](ButtonEx &b) { b.setCaption("x"); }, 2);
    row("CaptionOffsetX", [](ButtonEx &b) { b.setCaptionOffsetX(3); }, 2);
    row("CaptionOffsetY", [](ButtonEx &b) { b.setCaptionOffsetY(3); }, 2);
    row("Enabled", [](ButtonEx &b) { b.setEnabled(false); }, 2);
    row("ForeColor", [](ButtonEx &b) { b.setForeColor(0xFF); }, 2);
    row("Font", [](ButtonEx &b) { b.setFont(MakeFont(StdFont{"Arial", 12})); }, 2);
    row("HighlightColor", [](ButtonEx &b) { b.setHighlightColor(0xFF); }, 2);
    // The one setter that moves the button to another state by itself: it draws state 3 instead of
    // repeating state 2.
    row("HighlightPicture", [](ButtonEx &b) { b.setHighlightPicture(true); }, 3);
    row("MouseIcon", [pic](ButtonEx &b) { b.setMouseIcon(pic); }, -1);
    row("MousePointer", [](ButtonEx &b) { b.setMousePointer(2); }, -1);
    row("Picture", [pic](ButtonEx &b) { b.setPicture(pic); }, 2);
    // The pictures for single states are only stored, while the skins for single states, below,
    // redraw even when the current state does not use them.
    row("PictureDisabled", [pic](ButtonEx &b) { b.setPictureDisabled(pic); }, -1);
    row("PictureDown", [pic](ButtonEx &b) { b.setPictureDown(pic); }, -1);
    row("PictureFocus", [pic](ButtonEx &b) { b.setPictureFocus(pic); }, -1);
    row("PictureOffsetX", [](ButtonEx &b) { b.setPictureOffsetX(1); }, 2);
    row("PictureOffsetY", [](ButtonEx &b) { b.setPictureOffsetY(1); }, 2);
    row("PictureOver", [pic](ButtonEx &b) { b.setPictureOver(pic); }, -1);
    row("RightToLeft", [](ButtonEx &b) { b.setRightToLeft(true); }, 2);
    row("SkinDisabled", [pic](ButtonEx &b) { b.setSkinDisabled(pic); }, 2);
    row("SkinDown", [pic](ButtonEx &b) { b.setSkinDown(pic); }, 2);
    row("SkinFocus", [pic](ButtonEx &b) { b.setSkinFocus(pic); }, 2);
    row("SkinOver", [pic](ButtonEx &b) { b.setSkinOver(pic); }, 2);
    row("SkinUp", [pic](ButtonEx &b) { b.setSkinUp(pic); }, 2);
    row("Style", [](ButtonEx &b) { b.setStyle(1); }, 2);
    row("ToolTipText", [](ButtonEx &b) { b.setToolTipText("tip"); }, -1);
    row("TransparentColor", [](ButtonEx &b) { b.setTransparentColor(0xFF); }, 2);
    // Value 0 is the pressed position, so setting it draws state 0.
    row("Value", [](ButtonEx &b) { b.setValue(0); }, 0);
    row("WhatsThisHelpID", [](ButtonEx &b) { b.setWhatsThisHelpID(7); }, -1);
}

void TstProperties::setterRedraws()
{
    QFETCH(QString, property);
    QFETCH(Setter, set);
    QFETCH(int, drawnState);
    ButtonEx b;
    b.InitProperties();
    // Brings the button to Over before the spies exist, so that neither this drawing nor those of
    // InitProperties are counted.
    b.DrawButton(StateOver);
    QSignalSpy drawn(&b, &ButtonEx::Drawn);
    QSignalSpy changed(&b, &ButtonEx::PropertyChanged);
    set(b);
    QCOMPARE(drawn.size(), drawnState < 0 ? 0 : 1);
    if (drawnState >= 0) {
        QCOMPARE(drawn.first().first().toInt(), drawnState);
        QCOMPARE(b.ButtonState(), drawnState);
    } else {
        // A setter that draws nothing must leave the state alone as well.
        QCOMPARE(b.ButtonState(), int(StateOver));
    }
    // Every setter reports its change exactly once, whether it draws or not.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().first().toString(), property);
}

void TstProperties::enabledTrueMakesStateNormal()
{
    ButtonEx b;
    b.InitProperties();
    b.DrawButton(StateDown);
    b.setEnabled(false);
    QCOMPARE(b.ButtonState(), int(StateDown)); // False leaves the state
    QVERIFY(!b.isEnabled());
    // Moves the state away from Up, so that the Up seen next can only come from enabling.
    b.DrawButton(StateOver);
    b.setEnabled(true);
    QCOMPARE(b.ButtonState(), int(StateUp));
    QVERIFY(b.isEnabled());
}

void TstProperties::lowerCaseKeysAndShortNumbers()
{
    PropertyBag bag;
    // Keys are found whatever their case, and numbers of other integer widths are converted to the
    // property's type.
    bag.WriteProperty("appearance", QVariant::fromValue<short>(0));
    bag.WriteProperty("captionoffsetx", QVariant::fromValue<short>(-3));
    bag.WriteProperty("BACKCOLOR", QVariant::fromValue<qint64>(0xFF));
    bag.WriteProperty("enabled", QVariant::fromValue<short>(0)); // a 16-bit False
    ButtonEx b;
    QVERIFY(b.ReadProperties(bag));
    QCOMPARE(b.Appearance(), 0);
    QCOMPARE(b.CaptionOffsetX(), -3);
    QCOMPARE(b.BackColor(), OleColor(0xFF));
    QCOMPARE(b.Enabled(), false);
}

void TstProperties::savedDesignOfButtonEx1()
{
    QWidget form;
    // The button becomes a child of the form, which deletes it at the end of the test.
    ButtonEx *b = LoadButtonEx(&form, testsupport::sourcePath("res/ButtonEx1.design"));
    QCOMPARE(b->Appearance(), 2);
    QCOMPARE(b->Caption(), QString());
    QCOMPARE(b->Font()->name, QString("宋体"));
    QCOMPARE(b->Font()->size, 9.0);
    QCOMPARE(b->Font()->weight, 400);
    QCOMPARE(b->Font()->charset, 134);
    // The saved font name is kept as it is in Font(), while the widget draws with the family it is
    // mapped to.
    QCOMPARE(b->font().family(), QString("Noto Serif CJK SC"));
    QVERIFY(HasImage(b->SkinUp()));
    QVERIFY(HasImage(b->SkinOver()));
    // Pictures the design does not assign stay null; they do not become empty pictures.
    QVERIFY(!b->SkinDown());
    QVERIFY(!b->Picture());
    QCOMPARE(b->Enabled(), true);
    QCOMPARE(b->Style(), 0);
    QCOMPARE(b->Value(), 1);
    QCOMPARE(b->BackColor(), OleColor(0x8000000F));
    QCOMPARE(b->ForeColor(), OleColor(0x80000012));
    // 1640 x 450 HiMetric, and the 62 x 17 skin keeps it there.
    QCOMPARE(b->size(), QSize(62, 17));
    QCOMPARE(b->ButtonState(), int(StateUp));
    QCOMPARE(b->BackgroundPicture(), b->SkinUp());
}

void TstProperties::missingDesignGivesDefaults()
{
    QWidget form;
    ButtonEx *b = LoadButtonEx1(&form); // beside the test program there is no res/ButtonEx1.design
    QCOMPARE(b->objectName(), QString("ButtonEx1"));
    QCOMPARE(b->parentWidget(), &form);
    // A design that cannot be opened still yields a button, with the defaults of a restored one.
    ButtonEx *c = LoadButtonEx(&form, "/nonexistent/ButtonEx1.design");
    QCOMPARE(c->Appearance(), 1);
    QVERIFY(!c->SkinUp());
}

void TstProperties::writeOnlyNonDefaults()
{
    ButtonEx restored;
    QVERIFY(restored.ReadProperties(PropertyBag()));
    PropertyBag empty;
    restored.WriteProperties(empty);
    // Values equal to their defaults are left out, so an untouched restored button writes nothing.
    QCOMPARE(empty.count(), 0);

    restored.setStyle(1);
    restored.setCaption("&Play");
    restored.setBackColor(0x00FFFF);
    PropertyBag some;
    restored.WriteProperties(some);
    // Style was set first but is written last: the order is that of writing, not of the calls
    // above.
    QCOMPARE(some.keys(), (QStringList{"BackColor", "Caption", "Style"})); // in the writing order

    // A new instance's pictures are assigned (though empty), unlike the
    // store's unassigned default, so all eleven are written.
    ButtonEx fresh;
    fresh.InitProperties();
    PropertyBag pictures;
    fresh.WriteProperties(pictures);
    QCOMPARE(pictures.count(), 11);
    for (const QString &k : pictures.keys())
        QVERIFY2(k.startsWith("Picture") || k.startsWith("Skin") || k == "MouseIcon", qPrintable(k));
}

void TstProperties::roundTripThroughDesignFile()
{
    QTemporaryDir dir;
    ButtonEx a;
    // Restored, not initialised, so pictures that are not set below stay null and the last check
    // can tell them from empty ones.
    QVERIFY(a.ReadProperties(PropertyBag()));
    QImage skin(5, 3, QImage::Format_RGB32);
    skin.fill(0xFF336699u);
    a.setSkinUp(MakePicture(skin));
    // Assigned but without an image. This has to survive the file as a state different from a null
    // picture.
    a.setSkinOver(MakePicture());
    // Quotes, non-Latin text and a doubled ampersand in one caption, to test the quoting and
    // encoding of the file.
    a.setCaption("说\"明\"&&A");
    a.setHighlightColor(0x80000011);
    a.setFont(MakeFont(StdFont{"宋体", 10.5, 700, 134, true}));
    a.setEnabled(false);
    a.setMousePointer(99);
    PropertyBag out;
    a.WriteProperties(out);
    const QString path = dir.filePath("b.design");
    QVERIFY(out.save(path));

    bool ok = false;
    // Starts at -1, so a 0 afterwards shows that load really set it.
    int skipped = -1;
    const PropertyBag in = PropertyBag::load(path, &ok, &skipped);
    QVERIFY(ok);
    QCOMPARE(skipped, 0);
    ButtonEx b;
    QVERIFY(b.ReadProperties(in));
    QCOMPARE(b.Caption(), a.Caption());
    QCOMPARE(b.HighlightColor(), OleColor(0x80000011));
    QCOMPARE(*b.Font(), *a.Font());
    QCOMPARE(b.Enabled(), false);
    QCOMPARE(b.MousePointer(), 99);
    QVERIFY(HasImage(b.SkinUp()));
    // Brought to the format of the original first, because the loaded image may use another one
    // and images of different formats can compare unequal. The pixels themselves must be exact.
    QCOMPARE(b.SkinUp()->image.convertToFormat(QImage::Format_RGB32), skin);
    QVERIFY(b.SkinOver() && !b.SkinOver()->hasImage());
    QVERIFY(!b.SkinDown());
}

void TstProperties::unconvertibleValueStopsReading()
{
    const PropertyBag bag = PropertyBag::fromText("Caption = \"kept\"\n"
                                                  "captionoffsetx = \"wide\"\n"
                                                  "Style = 1\n",
                                                  QString());
    ButtonEx b;
    QString failed;
    QVERIFY(!b.ReadProperties(bag, &failed));
    // The failing property is reported by its proper name, not in the spelling used in the text.
    QCOMPARE(failed, QString("CaptionOffsetX"));
    QCOMPARE(b.Caption(), QString("kept")); // set before the failure
    QCOMPARE(b.Style(), 0);                  // not reached

    ButtonEx c;
    // 4294967296 is 2^32, one more than 32 bits can hold. It counts as unconvertible and is not
    // cut down to 0.
    QVERIFY(!c.ReadProperties(PropertyBag::fromText("value = 4294967296", QString()), &failed));
    QCOMPARE(failed, QString("Value"));
}

void TstProperties::malformedDesignLinesAreSkipped()
{
    int skipped = 0;
    // Skipped are the line without an equals sign, the open string, the font with a word for its
    // size and the line without a key. The skinup line counts as good although its file is
    // missing. Lines may end in LF, CR or both, and &H1& is hexadecimal 1.
    const PropertyBag bag = PropertyBag::fromText("appearance = 2\n"
                                                  "no equals sign\n"
                                                  "caption = \"unterminated\n"
                                                  "font = font(\"x\", big)\n"
                                                  "= 3\n"
                                                  "skinup = picture(\"does-not-exist.jpg\")\r"
                                                  "style = &H1&\r\n",
                                                  QString("/nonexistent"), &skipped);
    QCOMPARE(skipped, 4);
    // Lookup ignores case in both directions: the text has the key in lower case.
    QCOMPARE(bag.ReadProperty("APPEARANCE").toInt(), 2);
    QCOMPARE(bag.ReadProperty("Style").toInt(), 1);
    ButtonEx b;
    QVERIFY(b.ReadProperties(bag));
    QVERIFY(b.SkinUp() && !b.SkinUp()->hasImage()); // missing file: assigned, empty
}

void TstProperties::mousePointerOutOf16Bits()
{
    ButtonEx b;
    b.InitProperties();
    b.setMousePointer(2);
    QCOMPARE(b.SurfacePointer(), 2);
    QCOMPARE(b.cursor().shape(), Qt::CrossCursor);
    // Stored, not handed on: the surface keeps its pointer, nothing fails.
    b.setMousePointer(40000);
    // 40000 is above 32767, the largest signed 16-bit value. The property keeps it, while the
    // surface stays at 2.
    QCOMPARE(b.MousePointer(), 40000);
    QCOMPARE(b.SurfacePointer(), 2);
    QCOMPARE(b.cursor().shape(), Qt::CrossCursor);
    ButtonEx c;
    QVERIFY(c.ReadProperties(PropertyBag::fromText("MousePointer = -40000", QString())));
    QCOMPARE(c.MousePointer(), -40000);
    // -40000 is below the 16-bit range too, and no pointer was accepted before it, so the surface
    // is still at its default of 0.
    QCOMPARE(c.SurfacePointer(), 0);
}

void TstProperties::loadPictureCases()
{
    // Loading never gives null in the cases here: an empty path, a missing file and unreadable
    // content each yield an assigned picture without an image.
    const PictureRef none = LoadPicture(QString());
    QVERIFY(none && !none->hasImage());
    const PictureRef missing = LoadPicture("/nonexistent/skin.jpg");
    QVERIFY(missing && !missing->hasImage());
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.jpg");
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    // Closed before loading so that the content is flushed to the file.
    f.close();
    QVERIFY(!LoadPicture(junk)->hasImage());
    const PictureRef real = LoadPicture(testsupport::sourcePath("res/wldt1.jpg"));
    QVERIFY(real->hasImage());
    QCOMPARE(real->image.size(), QSize(62, 17));
    // 62 pixels at 96 per inch are 62 * 2540 / 96 = 1640.4 HiMetric, rounded to 1640.
    QCOMPARE(real->widthHiMetric(), 1640);
}

QTEST_MAIN(TstProperties)
#include "tst_buttonex_properties.moc"
