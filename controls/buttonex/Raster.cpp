#include "controls/buttonex/Raster.h"

#include <cstring>
#include <optional>

namespace {

bool is32(const QImage &im)
{
    return im.depth() == 32;
}

// Coordinates are added up in 64 bits: the callers' places and sizes are any
// ints (a saved design's offsets included), and their sums must not overflow.
using Coord = qint64;

// The 24-bit colour of a pixel, or nothing outside the image.
std::optional<QRgb> rgbAt(const QImage &im, Coord x, Coord y)
{
    if (im.isNull() || x < 0 || y < 0 || x >= im.width() || y >= im.height())
        return std::nullopt;
    if (is32(im))
        return reinterpret_cast<const QRgb *>(im.constScanLine(int(y)))[x] & 0xFFFFFF;
    return im.pixel(int(x), int(y)) & 0xFFFFFF;
}

bool writable(QImage &im)
{
    if (im.isNull())
        return false;
    if (!is32(im))
        im.convertTo(im.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return true;
}

void put(QImage &im, Coord x, Coord y, QRgb rgb)
{
    if (x < 0 || y < 0 || x >= im.width() || y >= im.height())
        return;
    reinterpret_cast<QRgb *>(im.scanLine(int(y)))[x] = 0xFF000000u | (rgb & 0xFFFFFF);
}

// The steps i of 0..length-1 whose place at + i lies in 0..limit-1: the only
// ones that can change a pixel of an image limit wide (or high).
struct Span {
    Coord from, to; // from <= i < to
};
Span inside(Coord at, Coord length, Coord limit)
{
    return {qMax<Coord>(0, -at), qMin<Coord>(length, limit - at)};
}

// The key as an RGB value: an explicit colour, or the named source pixel. A
// pixel outside the source matches nothing (the invalid colour).
std::optional<QRgb> resolveKey(OleColor key, const QImage &src, int px, int py)
{
    if (key == KeyFromSource)
        return rgbAt(src, px, py);
    return ResolveColor(key);
}

// The transparent copy composed off-screen: the destination area with the
// non-key source pixels laid over it (made opaque), then written in one copy.
// Unchanged pixels keep their alpha, so a see-through surface stays see-through.
void transparentCopy(QImage &dest, const QImage &src, int dx, int dy, int sx, int sy, int w, int h,
                     std::optional<QRgb> key)
{
    const Span xs = inside(dx, w, dest.width()), ys = inside(dy, h, dest.height());
    if (xs.from >= xs.to || ys.from >= ys.to)
        return;
    QImage back(int(xs.to - xs.from), int(ys.to - ys.from), QImage::Format_ARGB32);
    for (Coord j = ys.from; j < ys.to; ++j) {
        const QRgb *d = reinterpret_cast<const QRgb *>(dest.constScanLine(int(dy + j)));
        QRgb *b = reinterpret_cast<QRgb *>(back.scanLine(int(j - ys.from)));
        for (Coord i = xs.from; i < xs.to; ++i) {
            const auto s = rgbAt(src, Coord(sx) + i, Coord(sy) + j);
            b[i - xs.from] = (s && !(key && *s == *key)) ? (0xFF000000u | *s) : d[dx + i];
        }
    }
    // The one write to the destination.
    for (Coord j = ys.from; j < ys.to; ++j)
        memcpy(reinterpret_cast<QRgb *>(dest.scanLine(int(dy + j))) + dx + xs.from,
               back.constScanLine(int(j - ys.from)), size_t(xs.to - xs.from) * sizeof(QRgb));
}

quint32 applyRop(RasterOp rop, quint32 s, quint32 d)
{
    switch (rop) {
    case RasterOp::SrcCopy: return s;
    case RasterOp::SrcPaint: return s | d;
    case RasterOp::SrcAnd: return s & d;
    case RasterOp::SrcInvert: return s ^ d;
    case RasterOp::SrcErase: return s & ~d;
    case RasterOp::NotSrcCopy: return ~s;
    case RasterOp::DstInvert: return ~d;
    case RasterOp::Blackness: return 0;
    case RasterOp::Whiteness: return 0xFFFFFF;
    }
    return d;
}

bool knownRop(RasterOp rop)
{
    switch (rop) {
    case RasterOp::SrcCopy: case RasterOp::SrcPaint: case RasterOp::SrcAnd: case RasterOp::SrcInvert:
    case RasterOp::SrcErase: case RasterOp::NotSrcCopy: case RasterOp::DstInvert:
    case RasterOp::Blackness: case RasterOp::Whiteness:
        return true;
    }
    return false;
}

void refreshIf(Surface &s, bool refresh)
{
    if (refresh && s.refresh)
        s.refresh();
}

} // namespace

void DrawTransparent(QImage &dest, const Surface &src, int dx, int dy, int sx, int sy, int w, int h,
                     OleColor key)
{
    // A failed step is passed over here: without a destination nothing shows.
    if (!writable(dest))
        return;
    transparentCopy(dest, src.image, dx, dy, sx, sy, w, h, resolveKey(key, src.image, 1, 1));
}

bool BlitTransparent(const Surface &src, Surface &dest, OleColor key, int dx, int dy, int sx, int sy,
                     int w, int h, bool refresh)
{
    if (src.image.isNull() || !writable(dest.image))
        return false;
    transparentCopy(dest.image, src.image, dx, dy, sx, sy, w, h, resolveKey(key, src.image, 0, 0));
    refreshIf(dest, refresh);
    return true;
}

bool BlitMask(const Surface &src, Surface &dest, OleColor key, int dx, int dy, int sx, int sy, int w,
              int h, bool refresh)
{
    if (src.image.isNull() || !writable(dest.image))
        return false;
    const auto k = resolveKey(key, src.image, 0, 0);
    const QRgb on = ResolveColor(dest.backColor), off = ResolveColor(dest.foreColor);
    // Only the destination's pixels can change; a source pixel outside the
    // source matches no key.
    const Span xs = inside(dx, w, dest.image.width()), ys = inside(dy, h, dest.image.height());
    for (Coord j = ys.from; j < ys.to; ++j) {
        for (Coord i = xs.from; i < xs.to; ++i) {
            const auto s = rgbAt(src.image, Coord(sx) + i, Coord(sy) + j);
            put(dest.image, dx + i, dy + j, (s && k && *s == *k) ? on : off);
        }
    }
    refreshIf(dest, refresh);
    return true;
}

bool BlitRop(const Surface &src, Surface &dest, RasterOp rop, int dx, int dy, int sx, int sy, int w,
             int h, bool refresh)
{
    if (!knownRop(rop) || src.image.isNull() || !writable(dest.image))
        return false;
    // Only pixels inside both images take part.
    const Span dxs = inside(dx, w, dest.image.width()), dys = inside(dy, h, dest.image.height());
    const Span sxs = inside(sx, w, src.image.width()), sys = inside(sy, h, src.image.height());
    for (Coord j = qMax(dys.from, sys.from); j < qMin(dys.to, sys.to); ++j) {
        for (Coord i = qMax(dxs.from, sxs.from); i < qMin(dxs.to, sxs.to); ++i) {
            const auto s = rgbAt(src.image, sx + i, sy + j);
            const auto d = rgbAt(dest.image, dx + i, dy + j);
            if (s && d)
                put(dest.image, dx + i, dy + j, applyRop(rop, *s, *d) & 0xFFFFFF);
        }
    }
    refreshIf(dest, refresh);
    return true;
}

void DrawTinted(const Surface &src, QImage &dest, Surface &mask, Surface &tint, OleColor color, int dx,
                int dy, int sx, int sy, int w, int h, bool refresh)
{
    // Setting the tint surface's background colour clears its image to it.
    tint.backColor = color;
    if (!tint.image.isNull())
        tint.image.fill(0xFF000000u | ResolveColor(color));
    BlitMask(src, mask, KeyFromSource, 0, 0, sx, sy, w, h, false);
    BlitRop(mask, tint, RasterOp::SrcInvert, 0, 0, 0, 0, w, h, false);
    Surface target;
    target.image.swap(dest);
    BlitTransparent(tint, target, KeyFromSource, dx, dy, 0, 0, w, h, refresh);
    dest.swap(target.image);
}
