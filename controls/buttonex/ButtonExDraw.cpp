// ButtonEx: drawing. DrawButton repaints the persistent image from the
// properties for one visual state: background (frame or skin), picture, caption.
#include "controls/buttonex/ButtonEx.h"

#include "platform/desktop/Rounding.h"

#include <QFontMetrics>
#include <QPainter>

using namespace buttonex;

namespace {
int nearest(double v) { return int(RoundHalfEven(v)); }
QRgb opaque(OleColor c) { return 0xFF000000u | ResolveColor(c); }

// The holes show nothing of the control: every skin pixel in the mask colour
// clears the surface pixel under it.
void punchHoles(const QImage &skin, QImage &surface, QRgb hole)
{
    for (int y = 0; y < qMin(skin.height(), surface.height()); ++y) {
        const QRgb *s = reinterpret_cast<const QRgb *>(skin.constScanLine(y));
        QRgb *d = reinterpret_cast<QRgb *>(surface.scanLine(y));
        for (int x = 0; x < qMin(skin.width(), surface.width()); ++x)
            if ((s[x] & 0xFFFFFF) == hole)
                d[x] = 0;
    }
}
}

void ButtonEx::ensureSurface()
{
    if (m_surface.size() != size())
        m_surface = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
}

void ButtonEx::DrawButton(int state)
{
    const bool focus = m_ShowFocus;
    m_backPicture.reset();
    m_maskPicture.reset();
    ensureSurface();
    m_sharpSurface = QImage();
    m_surface.fill(opaque(m_surfaceBackColor));
    const bool userMode = m_UserMode;
    state = ShownState(m_Style, m_Value, state);
    const bool focusLook = focus && userMode; // never the focus look in a designer
    if (m_SkinUp && m_Appearance == 2)
        DrawSkin(state, focusLook);
    else
        DrawFrame(state, focusLook);
    DrawPicture(state);
    DrawCaption(state);
    applyOutline();
    update();
    emit Drawn(state);
}

// ---- framed look ------------------------------------------------------------

void ButtonEx::DrawFrame(int state, bool focusLook)
{
    m_opaque = true;
    QRect r(0, 0, nearest(width()), nearest(height()));
    const FramePlan plan = PlanFrame(state, m_Appearance, focusLook);
    for (const EdgeCall &e : plan.edges)
        drawEdge(r, e.edge, e.flags);
    if (plan.focusRect) {
        const QRect f(QPoint(4, 4), QPoint(nearest(width() - 4) - 1, nearest(height() - 4) - 1));
        const OleColor saved = m_surfaceTextColor;
        m_surfaceTextColor = 0x000000;
        drawFocusRect(f);
        m_surfaceTextColor = saved;
    }
    m_ButtonState = state;
}

// A 3-D border in the classic button shades: an outer and/or an inner band,
// light on the top and left, dark on the bottom and right for a raised edge.
void ButtonEx::drawEdge(QRect &r, int edge, int flags)
{
    int l = r.left(), t = r.top(), rt = r.left() + r.width(), b = r.top() + r.height();
    const auto hline = [&](int x0, int x1, int y, QRgb c) {
        if (y < 0 || y >= m_surface.height())
            return;
        QRgb *line = reinterpret_cast<QRgb *>(m_surface.scanLine(y));
        for (int x = qMax(x0, 0); x <= qMin(x1, m_surface.width() - 1); ++x)
            line[x] = c;
    };
    const auto vline = [&](int x, int y0, int y1, QRgb c) {
        if (x < 0 || x >= m_surface.width())
            return;
        for (int y = qMax(y0, 0); y <= qMin(y1, m_surface.height() - 1); ++y)
            reinterpret_cast<QRgb *>(m_surface.scanLine(y))[x] = c;
    };
    for (int band = 0; band < 2; ++band) {
        const int bits = band == 0 ? (edge & BDR_OUTER) : (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER));
        if (!bits || l >= rt || t >= b)
            continue;
        const bool raised = band == 0 ? (edge & BDR_RAISEDOUTER) : (edge & BDR_RAISEDINNER);
        int topLeft, bottomRight;
        if (flags & BF_MONO) {
            topLeft = bottomRight = COLOR_WINDOWFRAME;
        } else if (flags & BF_FLAT) {
            topLeft = bottomRight = band == 0 ? COLOR_BTNSHADOW : COLOR_BTNFACE;
        } else if (band == 0) {
            topLeft = raised ? COLOR_3DLIGHT : COLOR_BTNSHADOW;
            bottomRight = raised ? COLOR_3DDKSHADOW : COLOR_BTNHIGHLIGHT;
        } else {
            topLeft = raised ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW;
            bottomRight = raised ? COLOR_BTNSHADOW : COLOR_3DLIGHT;
        }
        const QRgb tl = 0xFF000000u | SystemColorRgb(topLeft), br = 0xFF000000u | SystemColorRgb(bottomRight);
        if (flags & 0x2) hline(l, rt - 1, t, tl);      // top
        if (flags & 0x1) vline(l, t, b - 1, tl);       // left
        if (flags & 0x8) hline(l, rt - 1, b - 1, br);  // bottom
        if (flags & 0x4) vline(rt - 1, t, b - 1, br);  // right
        if (flags & 0x1) ++l;
        if (flags & 0x2) ++t;
        if (flags & 0x4) --rt;
        if (flags & 0x8) --b;
    }
    if (flags & BF_ADJUST)
        r = QRect(l, t, qMax(0, rt - l), qMax(0, b - t));
}

// The dotted focus rectangle: every other pixel of the outline inverted.
void ButtonEx::drawFocusRect(const QRect &f)
{
    if (f.width() <= 0 || f.height() <= 0)
        return;
    const auto dot = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= m_surface.width() || y >= m_surface.height() || ((x + y) & 1))
            return;
        QRgb &p = reinterpret_cast<QRgb *>(m_surface.scanLine(y))[x];
        p = 0xFF000000u | (~p & 0xFFFFFF);
    };
    for (int x = f.left(); x <= f.right(); ++x) {
        dot(x, f.top());
        if (f.bottom() != f.top())
            dot(x, f.bottom());
    }
    for (int y = f.top() + 1; y < f.bottom(); ++y) {
        dot(f.left(), y);
        if (f.right() != f.left())
            dot(f.right(), y);
    }
}

// ---- skinned look -----------------------------------------------------------

void ButtonEx::DrawSkin(int state, bool focusLook)
{
    const SkinChoice choice = ChooseSkinState(state, m_Enabled, focusLook);
    m_ButtonState = choice.storedState;
    m_opaque = false;
    m_surface.fill(Qt::transparent);
    PictureRef back = m_SkinUp;
    const PictureRef perState[] = {m_SkinDown, m_SkinUp, m_SkinOver, m_SkinDisabled, m_SkinFocus};
    if (choice.skinState >= 0 && choice.skinState <= 4 && perState[choice.skinState])
        back = perState[choice.skinState];
    m_backPicture = back;
    if (!HasImage(back))
        return; // no outline and no resize

    const QImage skin = back->image.convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&m_surface);
        p.drawImage(0, 0, skin);
    }
    m_maskPicture = back;
    // The holes show nothing of the control (the outline also keeps the mouse out).
    if (m_TransparentColor != KeyFromSource)
        punchHoles(skin, m_surface, ResolveColor(m_TransparentColor));

    // The control takes the skin's size, with its twips reckoned by 1.76.
    const float wt = buttonex::SkinExtentTwips(skin.width());
    const float ht = buttonex::SkinExtentTwips(skin.height());
    m_skinExtentTwips = QSizeF(wt, ht);
    const QSize px(TwipsToPixels(wt), TwipsToPixels(ht));
    if (px != size()) {
        resize(px);
        OnResize(); // draws state 1 and raises Resize before this drawing goes on
    }
    drawSharpSkin(back);
}

// On a screen with twice the pixels a skin drawn at its own pixel size looks
// soft; its 2x drawing, when it has one, is drawn beside the 1x surface at the
// same layout size. Outline, size and input keep going by the 1x surface.
void ButtonEx::drawSharpSkin(const PictureRef &skin)
{
    if (!HasImage(skin) || skin->sharp.isNull() || devicePixelRatioF() < 1.5)
        return;
    QImage sharp = skin->sharp.convertToFormat(QImage::Format_RGB32);
    sharp.setDevicePixelRatio(2.0);
    m_sharpSurface = QImage(m_surface.size() * 2, QImage::Format_ARGB32_Premultiplied);
    m_sharpSurface.setDevicePixelRatio(2.0);
    m_sharpSurface.fill(Qt::transparent);
    {
        QPainter p(&m_sharpSurface);
        p.drawImage(0, 0, sharp);
    }
    if (m_TransparentColor != KeyFromSource)
        punchHoles(sharp, m_sharpSurface, ResolveColor(m_TransparentColor));
}

void ButtonEx::applyOutline()
{
    QRegion region;
    if (HasImage(m_maskPicture)) {
        if (m_maskPicture == m_outlinePicture && m_TransparentColor == m_outlineColor
            && m_outlineSize == m_maskPicture->image.size()) {
            region = m_outline;
        } else if (m_TransparentColor == KeyFromSource) {
            region = QRegion(m_maskPicture->image.rect()); // no mask colour: no holes
        } else {
            // The outline row by row: runs of pixels not in the mask colour.
            const QImage rgb = m_maskPicture->image.convertToFormat(QImage::Format_RGB32);
            const QRgb hole = ResolveColor(m_TransparentColor);
            QList<QRect> runs;
            for (int y = 0; y < rgb.height(); ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
                for (int x = 0; x < rgb.width();) {
                    while (x < rgb.width() && (line[x] & 0xFFFFFF) == hole)
                        ++x;
                    const int start = x;
                    while (x < rgb.width() && (line[x] & 0xFFFFFF) != hole)
                        ++x;
                    if (x > start)
                        runs.append(QRect(start, y, x - start, 1));
                }
            }
            region.setRects(runs.constData(), int(runs.size()));
        }
    }
    m_outlinePicture = m_maskPicture;
    m_outlineColor = m_TransparentColor;
    m_outlineSize = HasImage(m_maskPicture) ? m_maskPicture->image.size() : QSize();
    if (region == m_outline && (region.isEmpty() == mask().isEmpty()))
        return;
    m_outline = region;
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
}

// ---- picture and caption ----------------------------------------------------

void ButtonEx::DrawPicture(int state)
{
    PictureRef chosen = m_Picture;
    const PictureRef perState[] = {m_PictureDown, m_Picture, m_PictureOver, m_PictureDisabled, m_PictureFocus};
    if (state >= 0 && state <= 4 && perState[state])
        chosen = perState[state];
    if (chosen != m_imgPictureRef || (HasImage(chosen) && m_imgPicture.image.isNull())) {
        m_imgPictureRef = chosen;
        m_imgPicture.image = HasImage(chosen) ? chosen->image.convertToFormat(QImage::Format_RGB32) : QImage();
    }
    if (!HasImage(chosen))
        return;

    const int pw = m_imgPicture.image.width(), ph = m_imgPicture.image.height();
    const QPoint pos = PlacePicture(m_Appearance, float(height()), float(ph), state, m_PictureOffsetX,
                                    m_PictureOffsetY);
    if (pos.x() != m_imgPicturePos.x())
        m_imgPicturePos.setX(pos.x());
    if (pos.y() != m_imgPicturePos.y())
        m_imgPicturePos.setY(pos.y());

    if (PictureTinted(m_HighlightPicture, state, m_Enabled)) {
        for (Surface *s : {&m_pictTempDestination, &m_pictTempHighlight}) {
            if (s->image.width() < pw || s->image.height() < ph) {
                s->image = QImage(s->image.size().expandedTo(QSize(pw, ph)), QImage::Format_RGB32);
                s->image.fill(opaque(s->backColor));
            }
        }
        const OleColor colour = m_Enabled ? m_HighlightColor : SystemColor(COLOR_GRAYTEXT);
        DrawTinted(m_imgPicture, m_surface, m_pictTempDestination, m_pictTempHighlight, colour, pos.x(), pos.y(),
                   0, 0, pw, ph, false);
    } else {
        DrawTransparent(m_surface, m_imgPicture, pos.x(), pos.y(), 0, 0, pw, ph, m_TransparentColor);
    }
    if (!m_sharpSurface.isNull()) {
        // The picture has no 2x drawing of its own: its 1x pixels, doubled.
        const QRect placed(pos, QSize(pw, ph));
        QPainter p(&m_sharpSurface);
        p.drawImage(placed, m_surface, placed);
    }
}

void ButtonEx::DrawCaption(int state)
{
    m_surfaceTextColor = CaptionHighlighted(state, m_LastHoverEvent) ? m_HighlightColor : m_ForeColor;
    if (m_readingProperties) {
        // Read from a saved design, the control is drawn once per property,
        // the first ones with the default caption; measuring that text would
        // load a font that a design with no caption never needs. The caption
        // is put on the last drawing instead, once every property is in.
        m_heldCaptionState = state;
        return;
    }
    if (m_Caption.isEmpty())
        return;
    const QFont f = font();
    const QFontMetrics fm(f);
    // Measured as written, ampersands included.
    const QRect measured = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, m_Caption);
    CaptionInput in;
    in.scaleWidth = float(width());
    in.scaleHeight = float(height());
    in.pictureShown = HasImage(m_imgPictureRef);
    in.pictureLeft = float(m_imgPicturePos.x());
    in.pictureWidth = float(m_imgPicture.image.width());
    in.pictureAssigned = bool(m_Picture);
    in.state = state;
    in.textWidth = float(measured.width());
    in.textHeight = float(measured.height());
    in.offsetX = m_CaptionOffsetX;
    in.offsetY = m_CaptionOffsetY;
    const QPoint at = PlaceCaption(in);

    int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
    if (m_RightToLeft)
        flags |= Qt::TextForceRightToLeft;
    const QRect box(at, QSize(measured.width() + 2, measured.height() + 2));
    // The same text on the 2x surface too, where it is drawn at twice the pixels.
    for (QImage *target : {&m_surface, &m_sharpSurface}) {
        if (target->isNull())
            continue;
        QPainter p(target);
        p.setFont(f);
        if (m_RightToLeft)
            p.setLayoutDirection(Qt::RightToLeft);
        if (!m_Enabled) {
            // Embossed: a light copy one pixel down and right under a shadow-grey one.
            p.setPen(QColor::fromRgb(SystemColorRgb(COLOR_BTNHIGHLIGHT)));
            p.drawText(box.translated(1, 1), flags, m_Caption);
            p.setPen(QColor::fromRgb(SystemColorRgb(COLOR_BTNSHADOW)));
            p.drawText(box, flags, m_Caption);
        } else {
            p.setPen(QColor::fromRgb(ResolveColor(m_surfaceTextColor)));
            p.drawText(box, flags, m_Caption);
        }
    }
}
