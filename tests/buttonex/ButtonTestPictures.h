#pragma once
// Small pictures the button tests draw for themselves.
#include "controls/buttonex/Picture.h"
#include "controls/buttonex/SystemColors.h"

#include <QImage>

namespace buttontest {

inline QRgb rgb(const QImage &im, int x, int y)
{
    return im.pixel(x, y) & 0xFFFFFF;
}

inline QRgb sys(int index)
{
    return SystemColorRgb(index);
}

// A w x h skin in one colour whose top-left holeSize square is pure blue
// (the default TransparentColor), so it is a hole of the control.
inline PictureRef skinWithHole(int w, int h, QRgb fill, int holeSize = 0)
{
    QImage im(w, h, QImage::Format_RGB32);
    im.fill(0xFF000000u | fill);
    for (int y = 0; y < holeSize; ++y)
        for (int x = 0; x < holeSize; ++x)
            im.setPixel(x, y, 0xFF0000FFu);
    return MakePicture(im);
}

} // namespace buttontest
