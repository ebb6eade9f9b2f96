#pragma once
// ButtonEx: a self-drawn push or toggle button for any form, framed (a raised
// or flat 3-D border around a caption and picture) or skinned (one picture per
// visual state, whose TransparentColor pixels are holes in the control). Every
// change of look goes through DrawButton, which repaints a persistent image
// that paintEvent only copies; every event goes out through RaiseButtonEvent.
#include "controls/buttonex/ButtonLayout.h"
#include "controls/buttonex/Picture.h"
#include "controls/buttonex/PropertyBag.h"
#include "controls/buttonex/Raster.h"
#include "controls/buttonex/SystemColors.h"

#include <QRegion>
#include <QVariantList>
#include <QWidget>

class ButtonEx : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonEx(QWidget *parent = nullptr);
    ~ButtonEx() override;

    // ---- properties, in declared order; each setter stores, does its own
    // follow-up (redraw or passing on) and then emits PropertyChanged(name) ----
    int Appearance() const { return m_Appearance; }
    void setAppearance(int NewValue);
    OleColor BackColor() const { return m_BackColor; }
    void setBackColor(OleColor NewValue);
    QString Caption() const { return m_Caption; }
    void setCaption(const QString &NewValue);
    int CaptionOffsetX() const { return m_CaptionOffsetX; }
    void setCaptionOffsetX(int NewValue);
    int CaptionOffsetY() const { return m_CaptionOffsetY; }
    void setCaptionOffsetY(int NewValue);
    bool Enabled() const { return m_Enabled; }
    void setEnabled(bool NewValue); // also enables the widget itself
    OleColor ForeColor() const { return m_ForeColor; }
    void setForeColor(OleColor NewValue);
    FontRef Font() const { return m_Font; }
    void setFont(const FontRef &NewValue); // also the widget's QFont
    OleColor HighlightColor() const { return m_HighlightColor; }
    void setHighlightColor(OleColor NewValue);
    bool HighlightPicture() const { return m_HighlightPicture; }
    void setHighlightPicture(bool NewValue);
    PictureRef MouseIcon() const { return m_MouseIcon; }
    void setMouseIcon(const PictureRef &NewValue);
    qint32 MousePointer() const { return m_MousePointer; }
    void setMousePointer(qint32 NewValue);
    PictureRef Picture() const { return m_Picture; }
    void setPicture(const PictureRef &NewValue);
    PictureRef PictureDisabled() const { return m_PictureDisabled; }
    void setPictureDisabled(const PictureRef &NewValue);
    PictureRef PictureDown() const { return m_PictureDown; }
    void setPictureDown(const PictureRef &NewValue);
    PictureRef PictureFocus() const { return m_PictureFocus; }
    void setPictureFocus(const PictureRef &New_PictureFocus);
    int PictureOffsetX() const { return m_PictureOffsetX; }
    void setPictureOffsetX(int NewValue);
    int PictureOffsetY() const { return m_PictureOffsetY; }
    void setPictureOffsetY(int NewValue);
    PictureRef PictureOver() const { return m_PictureOver; }
    void setPictureOver(const PictureRef &New_PictureOver);
    bool RightToLeft() const { return m_RightToLeft; }
    void setRightToLeft(bool NewValue);
    PictureRef SkinDisabled() const { return m_SkinDisabled; }
    void setSkinDisabled(const PictureRef &NewValue);
    PictureRef SkinDown() const { return m_SkinDown; }
    void setSkinDown(const PictureRef &NewValue);
    PictureRef SkinFocus() const { return m_SkinFocus; }
    void setSkinFocus(const PictureRef &NewValue);
    PictureRef SkinOver() const { return m_SkinOver; }
    void setSkinOver(const PictureRef &NewValue);
    PictureRef SkinUp() const { return m_SkinUp; }
    void setSkinUp(const PictureRef &NewValue);
    int Style() const { return m_Style; }
    void setStyle(int NewValue);
    QString ToolTipText() const { return m_ToolTipText; }
    void setToolTipText(const QString &NewValue);
    OleColor TransparentColor() const { return m_TransparentColor; }
    void setTransparentColor(OleColor NewValue);
    qint32 Value() const { return m_Value; }
    void setValue(qint32 NewValue);
    qint32 WhatsThisHelpID() const { return m_WhatsThisHelpID; }
    void setWhatsThisHelpID(qint32 NewValue);

    // ---- creation and persistence, as the host runs them ----
    // 80 x 24 pixels; run by the constructor.
    void Initialize();
    // A new instance: every property to its default, pictures assigned but empty.
    void InitProperties();
    // From a saved design. False when a stored value could not be converted:
    // the properties before it are set, the rest keep their values.
    bool ReadProperties(const PropertyBag &PropBag, QString *failedProperty = nullptr);
    void WriteProperties(PropertyBag &PropBag) const;

    // ---- ambient properties of the container ----
    // Running (True, the default) or in a form designer (False).
    bool UserMode() const { return m_UserMode; }
    void setUserMode(bool running);
    bool DisplayAsDefault() const { return m_DisplayAsDefault; }
    void setDisplayAsDefault(bool isDefault); // runs AmbientChanged("DisplayAsDefault")
    // The host's current font: the Font default.
    FontRef AmbientFont() const { return m_AmbientFont; }
    void setAmbientFont(const FontRef &font) { m_AmbientFont = font; }
    void AmbientChanged(const QString &PropertyName);

    // ---- drawing and events ----
    // Repaints the whole control for one visual state (buttonex::VisualState).
    void DrawButton(int state);
    // Raises the event of that name with its arguments; MouseEnter and
    // MouseExit only when the last of the two asked for was the other one.
    void RaiseButtonEvent(const QString &EventName, const QVariantList &Params = {});

    // ---- internal state, readable for the host and for checks ----
    int ButtonState() const { return m_ButtonState; }
    bool ShowFocus() const { return m_ShowFocus; }
    QString LastHoverEvent() const { return m_LastHoverEvent; }
    // Whether the pointer is taken to be over the control (the hover tracking runs).
    bool HoverTracking() const { return m_HoverTracking; }
    // The characters that, pressed with Alt, click the control.
    QString AccessKeys() const { return m_AccessKeys; }
    // The persistent image paintEvent shows.
    const QImage &SurfaceImage() const { return m_surface; }
    // On a screen with twice the pixels, when the skin drawn has a 2x drawing:
    // the same button at twice the pixels, which paintEvent shows instead.
    const QImage &SharpSurfaceImage() const { return m_sharpSurface; }
    // The skinned outline (the widget mask); empty when there is none.
    QRegion Outline() const { return m_outline; }
    // False while the skinned look leaves the background transparent.
    bool Opaque() const { return m_opaque; }
    // The skin the control shows now, or null.
    PictureRef BackgroundPicture() const { return m_backPicture; }
    // The control's size in twips as the last skin set it (0 x 0 before any).
    QSizeF SkinExtentTwips() const { return m_skinExtentTwips; }
    // Where the picture surface was last placed, and the tooltip it carries.
    QPoint PicturePosition() const { return m_imgPicturePos; }
    QString PictureToolTip() const { return m_imgPictureToolTip; }
    // The pointer code handed to the control surface last (0 until one fits).
    int SurfacePointer() const { return m_surfacePointer; }

signals:
    // Events, in declared order. Handlers get copies: what they write back is not used.
    void Click();
    void KeyDown(short &KeyCode, short &Shift);
    void KeyPress(short &KeyAscii);
    void KeyUp(short &KeyCode, short &Shift);
    void MouseDown(short Button, short Shift, float X, float Y);
    void MouseEnter();
    void MouseExit();
    void MouseMove(short Button, short Shift, float X, float Y);
    void MouseUp(short Button, short Shift, float X, float Y);
    void Resize();

    // A property changed through its setter: the design needs saving again.
    void PropertyChanged(const QString &PropertyName);
    // DrawButton finished; the state it drew (after the toggle mapping).
    void Drawn(int state);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    // drawing (ButtonExDraw.cpp)
    void DrawFrame(int state, bool focusLook);
    void DrawSkin(int state, bool focusLook);
    void DrawPicture(int state);
    void DrawCaption(int state);
    void drawEdge(QRect &r, int edge, int flags);
    void drawFocusRect(const QRect &r);
    void drawSharpSkin(const PictureRef &skin);
    void ensureSurface();
    void applyOutline();

    // input (ButtonExInput.cpp)
    void OnMouseDown(short Button, short Shift, float X, float Y);
    void OnMouseMove(short Button, short Shift, float X, float Y);
    void OnMouseUp(short Button, short Shift, float X, float Y);
    void OnResize();
    void HoverLeft();
    bool pointerOver(const QPointF &pos) const;

    // passing on to the control surface (ButtonExProperties.cpp)
    void applyPointer();
    void applyAccessKey();
    void redraw() { DrawButton(m_ButtonState); }

    // members behind the internal state
    QString m_LastHoverEvent;
    int m_ButtonState = 0;
    bool m_ShowFocus = false;

    // members behind the properties, in declared order
    int m_Appearance = 1;
    OleColor m_BackColor = SystemColor(COLOR_BTNFACE);
    QString m_Caption = QStringLiteral("ButtonEx1");
    int m_CaptionOffsetX = 0;
    int m_CaptionOffsetY = 0;
    bool m_Enabled = true;
    OleColor m_ForeColor = SystemColor(COLOR_BTNTEXT);
    FontRef m_Font;
    OleColor m_HighlightColor = SystemColor(COLOR_BTNTEXT);
    bool m_HighlightPicture = false;
    PictureRef m_MouseIcon;
    qint32 m_MousePointer = 0;
    PictureRef m_Picture;
    PictureRef m_PictureDisabled;
    PictureRef m_PictureDown;
    PictureRef m_PictureFocus;
    int m_PictureOffsetX = 0;
    int m_PictureOffsetY = 0;
    PictureRef m_PictureOver;
    bool m_RightToLeft = false;
    PictureRef m_SkinDisabled;
    PictureRef m_SkinDown;
    PictureRef m_SkinFocus;
    PictureRef m_SkinOver;
    PictureRef m_SkinUp;
    int m_Style = 0;
    QString m_ToolTipText;
    OleColor m_TransparentColor = 0xFF0000;
    qint32 m_Value = 1;
    qint32 m_WhatsThisHelpID = 0;

    // ambient properties
    bool m_UserMode = true;
    bool m_DisplayAsDefault = false;
    FontRef m_AmbientFont;

    // the control surface
    QImage m_surface;
    QImage m_sharpSurface; // null unless drawn from a skin's 2x drawing
    OleColor m_surfaceBackColor = SystemColor(COLOR_BTNFACE);
    OleColor m_surfaceForeColor = SystemColor(COLOR_BTNTEXT);
    OleColor m_surfaceTextColor = SystemColor(COLOR_BTNTEXT);
    bool m_opaque = true;
    // While ReadProperties runs: the caption waits for the last draw (the
    // state that draw had), see DrawCaption.
    bool m_readingProperties = false;
    int m_heldCaptionState = -1;
    PictureRef m_backPicture;
    PictureRef m_maskPicture;
    QRegion m_outline;
    PictureRef m_outlinePicture; // what m_outline was computed from
    OleColor m_outlineColor = 0;
    QSize m_outlineSize;
    QSizeF m_skinExtentTwips;
    QString m_AccessKeys;
    int m_shortcutId = 0;
    int m_surfacePointer = 0;

    // the work surfaces: the picture for the state, and the mask and tint surfaces
    Surface m_imgPicture;
    PictureRef m_imgPictureRef;
    QPoint m_imgPicturePos;
    QString m_imgPictureToolTip;
    qint32 m_imgPictureWhatsThisHelpID = 0;
    Surface m_pictTempDestination;
    Surface m_pictTempHighlight;

    // input
    bool m_HoverTracking = false;
    short m_pressedButtons = 0; // buttons pressed on the control and not yet let go
    QSize m_handledSize;
};
