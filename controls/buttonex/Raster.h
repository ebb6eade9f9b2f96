#pragma once
// The button's picture drawing: copies with one see-through colour, a
// two-colour mask of a picture, plain copies with a raster operation, and the
// one-colour silhouette built from them. Plain functions over images; they keep
// no state and know nothing of the button.
#include "controls/buttonex/SystemColors.h"

#include <QImage>
#include <functional>

// An image with the two colours the raster rules use when a one-bit image is
// turned into colours: a 1 bit becomes backColor, a 0 bit foreColor.
struct Surface {
    QImage image; // 32 bits per pixel (RGB32 or ARGB32); a null image cannot be drawn on
    OleColor backColor = SystemColor(COLOR_BTNFACE);
    OleColor foreColor = SystemColor(COLOR_BTNTEXT);
    std::function<void()> refresh; // shows the image again after a change; may be empty
};

// Raster operations a plain copy can combine with (the classic codes).
enum class RasterOp : quint32 {
    SrcCopy = 0x00CC0020,
    SrcPaint = 0x00EE0086,
    SrcAnd = 0x008800C6,
    SrcInvert = 0x00660046,
    SrcErase = 0x00440328,
    NotSrcCopy = 0x00330008,
    DstInvert = 0x00550009,
    Blackness = 0x00000042,
    Whiteness = 0x00FF0062,
};

// Copies the w x h area of src at (sx, sy) to dest at (dx, dy), leaving the
// destination unchanged where the source pixel equals key exactly (24-bit RGB).
// key KeyFromSource: the source's pixel at (1, 1). The destination is written
// in a single copy of the composed area.
void DrawTransparent(QImage &dest, const Surface &src, int dx, int dy, int sx, int sy, int w, int h,
                     OleColor key);

// The same rule between two surfaces; key KeyFromSource: the source's pixel at
// (0, 0). False when a step could not run (no image); later steps are skipped.
bool BlitTransparent(const Surface &src, Surface &dest, OleColor key, int dx, int dy, int sx, int sy,
                     int w, int h, bool refresh);

// The destination area becomes dest.backColor where the source pixel equals key
// and dest.foreColor everywhere else; key KeyFromSource: the source's pixel at (0, 0).
bool BlitMask(const Surface &src, Surface &dest, OleColor key, int dx, int dy, int sx, int sy, int w,
              int h, bool refresh);

// One copy of the source area onto the destination with a raster operation.
bool BlitRop(const Surface &src, Surface &dest, RasterOp rop, int dx, int dy, int sx, int sy, int w,
             int h, bool refresh);

// Paints every pixel of the source area whose colour differs from the source's
// top-left pixel in (color XOR mask.foreColor); leaves all other destination
// pixels as they were. mask and tint are work surfaces at least w x h; tint
// gets color as its background colour and both keep the intermediate images.
void DrawTinted(const Surface &src, QImage &dest, Surface &mask, Surface &tint, OleColor color, int dx,
                int dy, int sx, int sy, int w, int h, bool refresh);
