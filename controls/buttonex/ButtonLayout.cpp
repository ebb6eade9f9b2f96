/*
 * Computes the button's states, edges and positions as functions of their arguments alone, with no
 * widget and no stored state. Positions are built from rounded sizes halved in integers, summed in
 * 64 bits and clamped at the end, so extreme offsets cannot overflow. The order of rounding and
 * halving decides single pixels, so it must stay as it is.
 */
#include "controls/buttonex/ButtonLayout.h"

#include "platform/desktop/Rounding.h"

#include <algorithm>

namespace buttonex {

namespace {
// nearest(): to the nearest integer, halves to even; half(): integer halving
// that drops the remainder toward zero.
int nearest(double v) { return int(RoundHalfEven(v)); }
// Truncates toward zero: 33 gives 16 and -5 gives -2.
int half(int n) { return n / 2; }
// A place computed in 64 bits, kept within FarOffSurface of the corner.
int place(qint64 v) { return int(std::clamp<qint64>(v, -FarOffSurface, FarOffSurface)); }
}

// With style 1 and value 0 the button shows down whatever is requested. With another value only a
// hover request survives; a request for down shows up.
int ShownState(int style, int value, int requested)
{
    if (style != 1)
        return requested;
    if (value == 0)
        return StateDown;
    return requested == StateOver ? StateOver : StateUp;
}

FramePlan PlanFrame(int state, int appearance, bool focusLook)
{
    // BF_ADJUST shrinks the rectangle, so the second edge of a focused frame is drawn inside this
    // one.
    const EdgeCall defaultFrame{BDR_OUTER, BF_RECT | BF_ADJUST | BF_MONO};
    FramePlan p;
    const bool raisedNormal = state == StateUp && appearance == 1;
    if (state == StateDown) {
        if (focusLook)
            p = {{defaultFrame, {BDR_SUNKENOUTER, BF_RECT | BF_FLAT}}, true};
        else
            p = {{{EDGE_SUNKEN, BF_RECT}}, false};
    } else if (raisedNormal || state == StateOver) {
        if (focusLook)
            p = {{defaultFrame, {EDGE_RAISED, BF_RECT}}, true};
        else
            p = {{{EDGE_RAISED, BF_RECT}}, false};
    } else if (state == StateUp) {
        p = {}; // flat and normal: no edge, no focus rectangle
    } else {
        p = {{}, focusLook};
    }
    return p;
}

// Disabled wins over focus. The focus skin is stored as StateUp, so StateFocus does not become the
// button's state.
SkinChoice ChooseSkinState(int state, bool enabled, bool focusLook)
{
    if (!enabled)
        return {StateDisabled, StateDisabled};
    if (focusLook && state == StateUp)
        return {StateFocus, StateUp};
    return {state, state};
}

QPoint PlacePicture(int appearance, float scaleHeight, float pictureHeight, int state, int offsetX,
                    int offsetY)
{
    const int margin = appearance == 2 ? 0 : 6;
    // For a height of 33 and a picture of 16 this is 16 - 8 = 8; a taller picture is held at the
    // margin.
    int top0 = half(nearest(scaleHeight)) - half(nearest(pictureHeight));
    if (top0 < margin)
        top0 = margin;
    const int press = state == StateDown ? 1 : 0;
    return {place(qint64(margin) + press + offsetX), place(qint64(top0) + press + offsetY)};
}

bool PictureTinted(bool highlightPicture, int state, bool enabled)
{
    return (highlightPicture && (state == StateDown || state == StateOver)) || (state == StateUp && !enabled);
}

bool CaptionHighlighted(int state, const QString &lastHoverEvent)
{
    return state == StateOver || (state == StateDown && lastHoverEvent != QLatin1String("MouseExit"));
}

QPoint PlaceCaption(const CaptionInput &in)
{
    const int pf = (in.pictureAssigned && in.state == StateDown) ? -1 : 0;
    qint64 x;
    if (in.pictureShown) {
        // The picture's right edge widens the span to centre in: width 80, picture at 6 and 16
        // wide, text 30 gives 102 / 2 - 15 = 36.
        const int e = nearest(in.pictureLeft + in.pictureWidth + pf);
        x = qint64(half(nearest(in.scaleWidth + e))) - half(nearest(in.textWidth));
    } else {
        x = qint64(half(nearest(in.scaleWidth))) - half(nearest(in.textWidth)) + pf;
    }
    qint64 y = qint64(half(nearest(in.scaleHeight))) - half(nearest(in.textHeight));
    if (in.state == StateDown) {
        ++x;
        ++y;
    }
    return {place(x + in.offsetX), place(y + in.offsetY)};
}

QString AccessKeyFromCaption(const QString &caption, const QString &current)
{
    int p = caption.indexOf(QLatin1Char('&'));
    while (p >= 0) {
        if (p + 1 >= caption.size())
            return QString();
        if (caption[p + 1] != QLatin1Char('&'))
            return QString(caption[p + 1]);
        // Skips both characters of "&&": "Save && &Exit" gives "E".
        p = caption.indexOf(QLatin1Char('&'), p + 2);
    }
    return current;
}

float SkinExtentTwips(int pixels)
{
    // 80 pixels round to 2117 HiMetric, about 1202.8 twips.
    const int himetric = int(RoundHalfEven(pixels * 2540.0 / 96.0));
    return float(himetric) / 1.76f;
}

int TwipsToPixels(double twips)
{
    return nearest(twips / TwipsPerPixel);
}

int HiMetricToPixels(double himetric)
{
    return nearest(himetric * 96.0 / 2540.0);
}

} // namespace buttonex
