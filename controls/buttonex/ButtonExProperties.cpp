// ButtonEx: construction, the property setters and what each passes on to the surface.
#include "controls/buttonex/ButtonEx.h"

#include <QCursor>
#include <QKeySequence>
#include <QPixmap>
#include <climits>

using namespace buttonex;

ButtonEx::ButtonEx(QWidget *parent)
    : QWidget(parent)
{
    // The ambient font must exist first: m_Font shares it, and the next line dereferences m_Font.
    m_AmbientFont = MakeFont();
    m_Font = m_AmbientFont;
    QWidget::setFont(m_Font->toQFont());
    // Without tracking, Qt sends move events only while a mouse button is held.
    setMouseTracking(true);
    // Focus is taken both by Tab and by a click.
    setFocusPolicy(Qt::StrongFocus);
    // The work surfaces start as boxes of 81 x 33 pixels and grow with the picture.
    for (Surface *s : {&m_pictTempDestination, &m_pictTempHighlight}) {
        s->image = QImage(81, 33, QImage::Format_RGB32);
        // The OR sets the alpha byte to full, so the fill is opaque.
        s->image.fill(0xFF000000u | ResolveColor(s->backColor));
    }
    Initialize();
}

ButtonEx::~ButtonEx() = default;

// The size is recorded after resize, so m_handledSize starts out equal to the widget's actual
// size.
void ButtonEx::Initialize()
{
    resize(80, 24); // 1200 x 360 twips
    m_handledSize = size();
    ensureSurface();
}

// ---- setters --------------------------------------------------------------

void ButtonEx::setAppearance(int NewValue)
{
    // Many setters here follow this order: store, redraw, then signal, so a slot on
    // PropertyChanged already reads the new value. The old value is not compared, so setting the
    // same value again redraws and signals again.
    m_Appearance = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("Appearance"));
}

// The colour is held in three places, the property, the surface and the picture box; all three
// must be set before the redraw.
void ButtonEx::setBackColor(OleColor NewValue)
{
    m_BackColor = NewValue;
    m_surfaceBackColor = NewValue;
    m_imgPicture.backColor = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("BackColor"));
}

void ButtonEx::setCaption(const QString &NewValue)
{
    m_Caption = NewValue;
    // The current key is passed in because a caption that names none keeps it: after "&Save" the
    // key is S, and a later "Save" leaves it S.
    m_AccessKeys = AccessKeyFromCaption(NewValue, m_AccessKeys);
    applyAccessKey();
    redraw();
    emit PropertyChanged(QStringLiteral("Caption"));
}

void ButtonEx::setCaptionOffsetX(int NewValue)
{
    m_CaptionOffsetX = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("CaptionOffsetX"));
}

void ButtonEx::setCaptionOffsetY(int NewValue)
{
    m_CaptionOffsetY = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("CaptionOffsetY"));
}

// Enabling puts the button back to StateUp; disabling leaves m_ButtonState as it was. The state is
// settled before the redraw.
void ButtonEx::setEnabled(bool NewValue)
{
    m_Enabled = NewValue;
    QWidget::setEnabled(NewValue);
    if (NewValue)
        m_ButtonState = StateUp;
    redraw();
    emit PropertyChanged(QStringLiteral("Enabled"));
}

// As with the back colour, the surface and the picture box hold copies that must follow the
// property.
void ButtonEx::setForeColor(OleColor NewValue)
{
    m_ForeColor = NewValue;
    m_surfaceForeColor = NewValue;
    m_imgPicture.foreColor = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("ForeColor"));
}

// A null font is kept as null in the property, while the widget falls back to the ambient font.
// Readers of m_Font must therefore allow for null.
void ButtonEx::setFont(const FontRef &NewValue)
{
    m_Font = NewValue;
    QWidget::setFont((NewValue ? NewValue : m_AmbientFont)->toQFont());
    redraw();
    emit PropertyChanged(QStringLiteral("Font"));
}

void ButtonEx::setHighlightColor(OleColor NewValue)
{
    m_HighlightColor = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("HighlightColor"));
}

void ButtonEx::setHighlightPicture(bool NewValue)
{
    m_HighlightPicture = NewValue;
    DrawButton(StateDisabled);
    emit PropertyChanged(QStringLiteral("HighlightPicture"));
}

// The icon shows only while the pointer code is 99, so applyPointer decides again whether to use
// it.
void ButtonEx::setMouseIcon(const PictureRef &NewValue)
{
    m_MouseIcon = NewValue;
    applyPointer();
    emit PropertyChanged(QStringLiteral("MouseIcon"));
}

void ButtonEx::setMousePointer(qint32 NewValue)
{
    m_MousePointer = NewValue;
    applyPointer();
    emit PropertyChanged(QStringLiteral("MousePointer"));
}

// m_imgPictureRef is a second reference to the same shared picture, kept apart from the property
// itself.
void ButtonEx::setPicture(const PictureRef &NewValue)
{
    m_Picture = NewValue;
    m_imgPictureRef = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("Picture"));
}

// Stores and signals without a redraw, unlike setPicture; the down, focus and over pictures behave
// the same way.
void ButtonEx::setPictureDisabled(const PictureRef &NewValue)
{
    m_PictureDisabled = NewValue;
    emit PropertyChanged(QStringLiteral("PictureDisabled"));
}

void ButtonEx::setPictureDown(const PictureRef &NewValue)
{
    m_PictureDown = NewValue;
    emit PropertyChanged(QStringLiteral("PictureDown"));
}

void ButtonEx::setPictureFocus(const PictureRef &New_PictureFocus)
{
    m_PictureFocus = New_PictureFocus;
    emit PropertyChanged(QStringLiteral("PictureFocus"));
}

void ButtonEx::setPictureOffsetX(int NewValue)
{
    m_PictureOffsetX = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("PictureOffsetX"));
}

void ButtonEx::setPictureOffsetY(int NewValue)
{
    m_PictureOffsetY = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("PictureOffsetY"));
}

void ButtonEx::setPictureOver(const PictureRef &New_PictureOver)
{
    m_PictureOver = New_PictureOver;
    emit PropertyChanged(QStringLiteral("PictureOver"));
}

// The layout direction is set on the widget before the redraw.
void ButtonEx::setRightToLeft(bool NewValue)
{
    m_RightToLeft = NewValue;
    setLayoutDirection(NewValue ? Qt::RightToLeft : Qt::LeftToRight);
    redraw();
    emit PropertyChanged(QStringLiteral("RightToLeft"));
}

// The five skin setters do redraw, unlike those of the pictures for single states.
void ButtonEx::setSkinDisabled(const PictureRef &NewValue)
{
    m_SkinDisabled = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("SkinDisabled"));
}

void ButtonEx::setSkinDown(const PictureRef &NewValue)
{
    m_SkinDown = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("SkinDown"));
}

void ButtonEx::setSkinFocus(const PictureRef &NewValue)
{
    m_SkinFocus = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("SkinFocus"));
}

void ButtonEx::setSkinOver(const PictureRef &NewValue)
{
    m_SkinOver = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("SkinOver"));
}

void ButtonEx::setSkinUp(const PictureRef &NewValue)
{
    m_SkinUp = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("SkinUp"));
}

void ButtonEx::setStyle(int NewValue)
{
    m_Style = NewValue;
    redraw();
    emit PropertyChanged(QStringLiteral("Style"));
}

// The picture box carries its own copy of the text; nothing is redrawn.
void ButtonEx::setToolTipText(const QString &NewValue)
{
    m_ToolTipText = NewValue;
    m_imgPictureToolTip = NewValue;
    emit PropertyChanged(QStringLiteral("ToolTipText"));
}

void ButtonEx::setTransparentColor(OleColor NewValue)
{
    m_TransparentColor = NewValue; // also the mask colour of the skinned outline
    redraw();
    emit PropertyChanged(QStringLiteral("TransparentColor"));
}

// The value doubles as the visual state passed to DrawButton: 0 is StateDown and 1 is StateUp.
void ButtonEx::setValue(qint32 NewValue)
{
    m_Value = NewValue;
    DrawButton(NewValue);
    emit PropertyChanged(QStringLiteral("Value"));
}

void ButtonEx::setWhatsThisHelpID(qint32 NewValue)
{
    m_WhatsThisHelpID = NewValue;
    m_imgPictureWhatsThisHelpID = NewValue;
    emit PropertyChanged(QStringLiteral("WhatsThisHelpID"));
}

// ---- passing on to the control surface -----------------------------------

void ButtonEx::applyPointer()
{
    // Pointer codes are 16-bit on the surface. A value that does not fit is
    // kept in the property but not handed on: the surface keeps its pointer.
    if (m_MousePointer < SHRT_MIN || m_MousePointer > SHRT_MAX)
        return;
    m_surfacePointer = m_MousePointer;
    // Indexed by pointer code, so the order matters: code 11 gives the wait cursor. Slot 0 only
    // keeps the indexes aligned, because the lookup below requires a code above 0.
    static const Qt::CursorShape shapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor,
        Qt::ArrowCursor,     Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,   Qt::WaitCursor,
        Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor, Qt::SizeAllCursor,
    };
    // Code 99 uses the icon if it holds an image. Codes 1 to 15 use the table. Everything else,
    // including 0, negative codes and 99 without an image, drops the widget's own cursor.
    if (m_surfacePointer == 99 && HasImage(m_MouseIcon))
        setCursor(QCursor(QPixmap::fromImage(m_MouseIcon->image)));
    else if (m_surfacePointer > 0 && m_surfacePointer < int(std::size(shapes)))
        setCursor(shapes[m_surfacePointer]);
    else
        unsetCursor();
}

void ButtonEx::applyAccessKey()
{
    // The old shortcut is released before a new one is grabbed, so the button holds at most one;
    // an id of 0 means none is held.
    if (m_shortcutId) {
        releaseShortcut(m_shortcutId);
        m_shortcutId = 0;
    }
    if (m_AccessKeys.isEmpty() || m_AccessKeys == QLatin1String("&"))
        return;
    // Key "S" becomes "&S", which Qt turns into Alt+S. If Qt yields no mnemonic the sequence is
    // empty and the id stays 0.
    const QKeySequence seq = QKeySequence::mnemonic(QStringLiteral("&") + m_AccessKeys);
    if (!seq.isEmpty())
        m_shortcutId = grabShortcut(seq);
}

// ---- ambient properties ---------------------------------------------------

void ButtonEx::setUserMode(bool running)
{
    // Leaving run mode also clears hover tracking, so no hover carries over into design mode.
    m_UserMode = running;
    if (!running)
        m_HoverTracking = false;
}

// Announces the change itself, so callers need not call AmbientChanged afterwards.
void ButtonEx::setDisplayAsDefault(bool isDefault)
{
    m_DisplayAsDefault = isDefault;
    AmbientChanged(QStringLiteral("DisplayAsDefault"));
}

// Other ambient names are ignored. For this one the focus look follows the default-button flag,
// and the button is drawn again in its present state.
void ButtonEx::AmbientChanged(const QString &PropertyName)
{
    if (PropertyName != QLatin1String("DisplayAsDefault"))
        return;
    m_ShowFocus = m_DisplayAsDefault;
    DrawButton(m_ButtonState);
}
