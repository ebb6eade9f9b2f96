// ButtonEx: the host's creation steps and saving/restoring the design through
// a PropertyBag, property by property in the declared order.
#include "controls/buttonex/ButtonEx.h"

#include <climits>
#include <utility>

using namespace buttonex;

// ---- persistence ----------------------------------------------------------

namespace {

// A colour with its top bit set comes out negative: 0x8000000F is stored as -2147483633, and
// toColor casts it back to the same 32 bits.
QVariant colorValue(OleColor c)
{
    return QVariant(qint32(c)); // written as a 32-bit integer
}

// Wraps the shared reference itself under the exact type PictureRef, which is the type toPicture
// and the bag's comparison test for.
QVariant pictureValue(const PictureRef &p)
{
    return QVariant::fromValue(p);
}

// Bool is left out on purpose: callers treat it separately, because True has to count as -1 and
// not as 1.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Whole numbers of any width, Booleans (True = -1) and numeric text.
bool toInteger(const QVariant &v, qint64 lo, qint64 hi, qint64 *out)
{
    qint64 n = 0;
    if (v.typeId() == QMetaType::Bool) {
        n = v.toBool() ? -1 : 0;
    } else if (isIntegral(v)) {
        // An unsigned value above LLONG_MAX would turn negative in toLongLong and could then pass
        // the range check, so it is refused first.
        if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(LLONG_MAX))
            return false;
        n = v.toLongLong();
    } else if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        // Text must be a whole decimal number once trimmed: " 12 " gives 12, while "1.5", "&HFF"
        // and "" fail.
        n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    // Both bounds are inclusive. On any failure *out keeps what it held, and the converters built
    // on this one rely on that.
    if (n < lo || n > hi)
        return false;
    *out = n;
    return true;
}

// The range is checked in 64 bits before narrowing, so 2147483648 is refused instead of wrapping
// to a negative number.
bool toInt32(const QVariant &v, qint32 *out)
{
    qint64 n;
    if (!toInteger(v, INT_MIN, INT_MAX, &n))
        return false;
    *out = qint32(n);
    return true;
}

// The range spans both the signed and the unsigned spelling of 32 bits: -2147483633 and 2147483663
// both become 0x8000000F.
bool toColor(const QVariant &v, OleColor *out)
{
    qint64 n;
    if (!toInteger(v, INT_MIN, UINT_MAX, &n))
        return false;
    *out = OleColor(quint32(n));
    return true;
}

// The words True and False are tried first, in any case; other text must be a number, so "0" is
// false, "-1" and "2" are true and "yes" fails.
bool toBool(const QVariant &v, bool *out)
{
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            *out = true;
            return true;
        }
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            *out = false;
            return true;
        }
    }
    // The full 64-bit range is allowed because only zero or non-zero matters here.
    qint64 n;
    if (!toInteger(v, LLONG_MIN, LLONG_MAX, &n))
        return false;
    *out = n != 0;
    return true;
}

// Accepts more than strings because an unquoted value in a design file is parsed by its look:
// Caption = 123 arrives as an integer and becomes "123" again, Caption = True becomes "True".
// Floating-point values, pictures and fonts fail.
bool toText(const QVariant &v, QString *out)
{
    if (v.typeId() == QMetaType::QString) {
        *out = v.toString();
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        return true;
    }
    if (isIntegral(v)) {
        *out = QString::number(v.toLongLong());
        return true;
    }
    return false;
}

// The type must match exactly, with no conversion. A null reference passes and leaves the property
// unassigned, which is not the same as a failure.
bool toPicture(const QVariant &v, PictureRef *out)
{
    if (v.metaType() != QMetaType::fromType<PictureRef>())
        return false;
    *out = v.value<PictureRef>();
    return true;
}

// As with pictures, a null reference passes; setFont then shows the ambient font.
bool toFont(const QVariant &v, FontRef *out)
{
    if (v.metaType() != QMetaType::fromType<FontRef>())
        return false;
    *out = v.value<FontRef>();
    return true;
}

// The value type a converter produces.
template <typename T>
T valueTypeOf(bool (*)(const QVariant &, T *));

} // namespace

// Sets a new control's starting values through the setters, not the members, so that the surface
// copies are updated and PropertyChanged is emitted too. Apart from the pictures, the values
// repeat the defaults in ReadProperties and WriteProperties; change all three together.
void ButtonEx::InitProperties()
{
    setAppearance(1);
    setBackColor(SystemColor(COLOR_BTNFACE));
    setCaption(QStringLiteral("ButtonEx1"));
    setCaptionOffsetX(0);
    setCaptionOffsetY(0);
    setEnabled(true);
    setForeColor(SystemColor(COLOR_BTNTEXT));
    setFont(m_AmbientFont);
    setHighlightColor(SystemColor(COLOR_BTNTEXT));
    setHighlightPicture(false);
    // An empty path gives an assigned picture without an image, not a null reference.
    // WriteProperties compares with null, so these properties are stored as picture() even if
    // nobody sets them.
    setMouseIcon(LoadPicture(QString()));
    setMousePointer(0);
    setPicture(LoadPicture(QString()));
    setPictureDisabled(LoadPicture(QString()));
    setPictureDown(LoadPicture(QString()));
    setPictureFocus(LoadPicture(QString()));
    setPictureOffsetX(0);
    setPictureOffsetY(0);
    setPictureOver(LoadPicture(QString()));
    setRightToLeft(false);
    setSkinDisabled(LoadPicture(QString()));
    setSkinDown(LoadPicture(QString()));
    setSkinFocus(LoadPicture(QString()));
    setSkinOver(LoadPicture(QString()));
    setSkinUp(LoadPicture(QString()));
    setStyle(0);
    setToolTipText(QString());
    setTransparentColor(0xFF0000);
    setValue(1);
    setWhatsThisHelpID(0);
}

// Returns false at the first value that does not convert. Properties set before it keep their new
// values and later ones keep their old values, so a failed read leaves a mixture. A key absent
// from the bag is no failure: its default is used.
bool ButtonEx::ReadProperties(const PropertyBag &PropBag, QString *failedProperty)
{
    bool ok = true;
    QString failed;
    m_readingProperties = true;
    // Each step reads one key with its default, converts it and runs the
    // setter; after the first value that does not convert nothing more is set.
    const auto step = [&](const char *key, const QVariant &def, auto convert, auto set) {
        if (!ok)
            return;
        // valueTypeOf has no body and needs none, since decltype does not evaluate the call. It
        // deduces the type from the converter's output pointer, so toInt32 gives a qint32 and
        // toFont a FontRef.
        decltype(valueTypeOf(convert)) value{};
        // The default goes through the same converter as a stored value, so it must have a type
        // that converter accepts.
        if (!convert(PropBag.ReadProperty(QLatin1String(key), def), &value)) {
            ok = false;
            failed = QLatin1String(key);
            return;
        }
        set(value);
    };
    // The default here is the null reference, the same one WriteProperties leaves out of the bag.
    const QVariant noPicture = pictureValue(PictureRef());
    step("Appearance", 1, toInt32, [this](qint32 v) { setAppearance(v); });
    step("BackColor", colorValue(SystemColor(COLOR_BTNFACE)), toColor, [this](OleColor v) { setBackColor(v); });
    step("Caption", QStringLiteral("ButtonEx1"), toText, [this](const QString &v) { setCaption(v); });
    step("CaptionOffsetX", 0, toInt32, [this](qint32 v) { setCaptionOffsetX(v); });
    step("CaptionOffsetY", 0, toInt32, [this](qint32 v) { setCaptionOffsetY(v); });
    step("Enabled", true, toBool, [this](bool v) { setEnabled(v); });
    step("ForeColor", colorValue(SystemColor(COLOR_BTNTEXT)), toColor, [this](OleColor v) { setForeColor(v); });
    // A design without a Font entry takes this control's ambient font, which is why
    // WriteProperties omits a font equal to it.
    step("Font", QVariant::fromValue(m_AmbientFont), toFont, [this](const FontRef &v) { setFont(v); });
    step("HighlightColor", colorValue(SystemColor(COLOR_BTNTEXT)), toColor,
         [this](OleColor v) { setHighlightColor(v); });
    step("HighlightPicture", false, toBool, [this](bool v) { setHighlightPicture(v); });
    step("MouseIcon", noPicture, toPicture, [this](const PictureRef &v) { setMouseIcon(v); });
    step("MousePointer", 0, toInt32, [this](qint32 v) { setMousePointer(v); });
    step("Picture", noPicture, toPicture, [this](const PictureRef &v) { setPicture(v); });
    step("PictureDisabled", noPicture, toPicture, [this](const PictureRef &v) { setPictureDisabled(v); });
    step("PictureDown", noPicture, toPicture, [this](const PictureRef &v) { setPictureDown(v); });
    step("PictureFocus", noPicture, toPicture, [this](const PictureRef &v) { setPictureFocus(v); });
    step("PictureOffsetX", 0, toInt32, [this](qint32 v) { setPictureOffsetX(v); });
    step("PictureOffsetY", 0, toInt32, [this](qint32 v) { setPictureOffsetY(v); });
    step("PictureOver", noPicture, toPicture, [this](const PictureRef &v) { setPictureOver(v); });
    step("RightToLeft", false, toBool, [this](bool v) { setRightToLeft(v); });
    step("SkinDisabled", noPicture, toPicture, [this](const PictureRef &v) { setSkinDisabled(v); });
    step("SkinDown", noPicture, toPicture, [this](const PictureRef &v) { setSkinDown(v); });
    step("SkinFocus", noPicture, toPicture, [this](const PictureRef &v) { setSkinFocus(v); });
    step("SkinOver", noPicture, toPicture, [this](const PictureRef &v) { setSkinOver(v); });
    step("SkinUp", noPicture, toPicture, [this](const PictureRef &v) { setSkinUp(v); });
    step("Style", 0, toInt32, [this](qint32 v) { setStyle(v); });
    step("ToolTipText", QString(), toText, [this](const QString &v) { setToolTipText(v); });
    step("TransparentColor", colorValue(0xFF0000), toColor, [this](OleColor v) { setTransparentColor(v); });
    step("Value", 1, toInt32, [this](qint32 v) { setValue(v); });
    step("WhatsThisHelpID", 0, toInt32, [this](qint32 v) { setWhatsThisHelpID(v); });
    // Reached after a failure as well, since a failing step only returns from the lambda; the flag
    // must not stay set.
    m_readingProperties = false;
    if (m_heldCaptionState >= 0) {
        // A held state of 0 or more is drawn once, after reading has ended. The exchange puts -1
        // back before DrawCaption runs, so the same state is not drawn again by the next read.
        DrawCaption(std::exchange(m_heldCaptionState, -1));
        update();
    }
    if (failedProperty)
        *failedProperty = failed;
    return ok;
}

// Hands the bag each value with its default. The bag stores only what differs and drops an older
// entry that now equals the default, so a default that differs from the one in ReadProperties
// would change the design on reload. The order here differs from the reading order, which is
// harmless because reading looks keys up by name.
void ButtonEx::WriteProperties(PropertyBag &PropBag) const
{
    const QVariant noPicture = pictureValue(PictureRef());
    // Pictures compare by reference, so against the null default only an unassigned picture is
    // left out.
    const auto pic = [&](const char *key, const PictureRef &p) {
        PropBag.WriteProperty(QLatin1String(key), pictureValue(p), noPicture);
    };
    PropBag.WriteProperty(QStringLiteral("Appearance"), m_Appearance, 1);
    PropBag.WriteProperty(QStringLiteral("Enabled"), m_Enabled, true);
    // Value and default both pass through colorValue, so they are compared in the same signed
    // form.
    PropBag.WriteProperty(QStringLiteral("BackColor"), colorValue(m_BackColor), colorValue(SystemColor(COLOR_BTNFACE)));
    PropBag.WriteProperty(QStringLiteral("Caption"), m_Caption, QStringLiteral("ButtonEx1"));
    PropBag.WriteProperty(QStringLiteral("CaptionOffsetX"), m_CaptionOffsetX, 0);
    PropBag.WriteProperty(QStringLiteral("CaptionOffsetY"), m_CaptionOffsetY, 0);
    PropBag.WriteProperty(QStringLiteral("ForeColor"), colorValue(m_ForeColor), colorValue(SystemColor(COLOR_BTNTEXT)));
    // Fonts compare by content: a separate font object with the ambient font's settings is not
    // stored either.
    PropBag.WriteProperty(QStringLiteral("Font"), QVariant::fromValue(m_Font), QVariant::fromValue(m_AmbientFont));
    PropBag.WriteProperty(QStringLiteral("HighlightColor"), colorValue(m_HighlightColor),
                          colorValue(SystemColor(COLOR_BTNTEXT)));
    PropBag.WriteProperty(QStringLiteral("HighlightPicture"), m_HighlightPicture, false);
    pic("Picture", m_Picture);
    pic("PictureDisabled", m_PictureDisabled);
    pic("PictureDown", m_PictureDown);
    pic("PictureFocus", m_PictureFocus);
    PropBag.WriteProperty(QStringLiteral("PictureOffsetX"), m_PictureOffsetX, 0);
    PropBag.WriteProperty(QStringLiteral("PictureOffsetY"), m_PictureOffsetY, 0);
    pic("PictureOver", m_PictureOver);
    PropBag.WriteProperty(QStringLiteral("RightToLeft"), m_RightToLeft, false);
    PropBag.WriteProperty(QStringLiteral("TransparentColor"), colorValue(m_TransparentColor), colorValue(0xFF0000));
    pic("MouseIcon", m_MouseIcon);
    PropBag.WriteProperty(QStringLiteral("MousePointer"), m_MousePointer, 0);
    pic("SkinDisabled", m_SkinDisabled);
    pic("SkinDown", m_SkinDown);
    pic("SkinFocus", m_SkinFocus);
    pic("SkinOver", m_SkinOver);
    pic("SkinUp", m_SkinUp);
    PropBag.WriteProperty(QStringLiteral("Style"), m_Style, 0);
    PropBag.WriteProperty(QStringLiteral("ToolTipText"), m_ToolTipText, QString());
    PropBag.WriteProperty(QStringLiteral("Value"), m_Value, 1);
    PropBag.WriteProperty(QStringLiteral("WhatsThisHelpID"), m_WhatsThisHelpID, 0);
}
