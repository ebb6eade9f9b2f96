#pragma once
// The button's drawing and caption rules as plain arithmetic: which state a
// toggle button shows, where the picture and caption go, which edges the
// framed look draws, how big a skin makes the control, and which access key a
// caption carries. The widget applies them; tests check them without one.
#include <QList>
#include <QPoint>
#include <QString>

namespace buttonex {

// Visual states. StateFocus only selects the skin inside drawing.
enum VisualState : int { StateDown = 0, StateUp = 1, StateOver = 2, StateDisabled = 3, StateFocus = 4 };

// Border styles of the framed look (classic edge codes).
enum EdgeFlags : int {
    BDR_RAISEDOUTER = 0x0001,
    BDR_SUNKENOUTER = 0x0002,
    BDR_RAISEDINNER = 0x0004,
    BDR_SUNKENINNER = 0x0008,
    BDR_OUTER = 0x0003,
    EDGE_RAISED = 0x0005,
    EDGE_SUNKEN = 0x000A,
    BF_RECT = 0x000F,
    BF_ADJUST = 0x2000,
    BF_FLAT = 0x4000,
    BF_MONO = 0x8000,
};

// The state a toggle button (style 1) shows for a requested one; other styles
// show the requested state.
int ShownState(int style, int value, int requested);

// One edge drawn on the frame rectangle, in order; each later edge lies inside
// the rectangle the earlier BF_ADJUST edges left.
struct EdgeCall {
    int edge;
    int flags;
    bool operator==(const EdgeCall &) const = default;
};
struct FramePlan {
    QList<EdgeCall> edges;
    bool focusRect = false;
};
FramePlan PlanFrame(int state, int appearance, bool focusLook);

// The skin state DrawSkin uses (3 when disabled, 4 for a focused normal
// button) and the ButtonState it leaves.
struct SkinChoice {
    int skinState;
    int storedState;
};
SkinChoice ChooseSkinState(int state, bool enabled, bool focusLook);

// Places are kept within this distance of the control's corner. A saved design
// may hold any 32-bit offset, and adding one to a place overflowed; anything
// this far off draws nothing on any surface a control can have, and the sizes
// added to a place later still fit in an int.
constexpr int FarOffSurface = 1 << 28;

// The picture's top-left corner on the control, in pixels.
QPoint PlacePicture(int appearance, float scaleHeight, float pictureHeight, int state, int offsetX,
                    int offsetY);

// Whether the picture is drawn as a silhouette.
bool PictureTinted(bool highlightPicture, int state, bool enabled);

// Whether the caption takes HighlightColor rather than ForeColor.
bool CaptionHighlighted(int state, const QString &lastHoverEvent);

// The caption's top-left corner. pictureLeft/pictureWidth count only when the
// picture surface holds an image; pictureAssigned is whether `Picture` is.
struct CaptionInput {
    float scaleWidth = 0, scaleHeight = 0;
    bool pictureShown = false;
    float pictureLeft = 0, pictureWidth = 0;
    bool pictureAssigned = false;
    int state = StateUp;
    float textWidth = 0, textHeight = 0;
    int offsetX = 0, offsetY = 0;
};
QPoint PlaceCaption(const CaptionInput &in);

// The access key a caption gives ("&P" -> "P", "&&" is a plain ampersand, a
// trailing "&" gives the empty key), or current when it names none.
QString AccessKeyFromCaption(const QString &caption, const QString &current);

// A skin's size in twips from its size in pixels: HiMetric at 96 dpi divided
// by 1.76 in single precision.
float SkinExtentTwips(int pixels);
// Twips to whole pixels (15 twips a pixel), rounded half to even.
int TwipsToPixels(double twips);
// HiMetric to whole pixels at 96 dpi, rounded half to even.
int HiMetricToPixels(double himetric);

} // namespace buttonex
