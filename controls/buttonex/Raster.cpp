#include "Raster.h"

#include <cstring>
#include <optional>

namespace {

bool is32(const QImage &im)
{
    return im.depth() == 32;
}

// The 24-bit colour of a pixel, or nothing outside the image.
std::optional<QRgb> rgbAt(const QImage &im, int x, int y)
{
    if (im.isNull() || x < 0 || y < 0 || x >= im.width() || y >= im.height())
        return std::nullopt;
    if (is32(im))
        return reinterpret_cast<const QRgb *>(im.constScanLine(y))[x] & 0xFFFFFF;
    return im.pixel(x, y) & 0xFFFFFF;
}

bool writable(QImage &im)
{
    if (im.isNull())
        return false;
    if (!is32(im))
        im.convertTo(im.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return true;
}

void put(QImage &im, int x, int y, QRgb rgb)
{
    if (x < 0 || y < 0 || x >= im.width() || y >= im.height())
        return;
    reinterpret_cast<QRgb *>(im.scanLine(y))[x] = 0xFF000000u | (rgb & 0xFFFFFF);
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
    if (w <= 0 || h <= 0)
        return;
    const int x0 = qMax(0, -dx), y0 = qMax(0, -dy);
    const int x1 = qMin(w, dest.width() - dx), y1 = qMin(h, dest.height() - dy);
    if (x0 >= x1 || y0 >= y1)
        return;
    QImage back(x1 - x0, y1 - y0, QImage::Format_ARGB32);
    for (int j = y0; j < y1; ++j) {
        const QRgb *d = reinterpret_cast<const QRgb *>(dest.constScanLine(dy + j));
        QRgb *b = reinterpret_cast<QRgb *>(back.scanLine(j - y0));
        for (int i = x0; i < x1; ++i) {
            const auto s = rgbAt(src, sx + i, sy + j);
            b[i - x0] = (s && !(key && *s == *key)) ? (0xFF000000u | *s) : d[dx + i];
        }
    }
    // The one write to the destination.
    for (int j = y0; j < y1; ++j)
        memcpy(reinterpret_cast<QRgb *>(dest.scanLine(dy + j)) + dx + x0, back.constScanLine(j - y0),
               size_t(x1 - x0) * sizeof(QRgb));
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
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const auto s = rgbAt(src.image, sx + i, sy + j);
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
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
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
