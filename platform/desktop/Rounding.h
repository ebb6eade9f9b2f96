#pragma once
// The rounding the player uses wherever a floating value becomes an integer:
// to the nearest integer, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4).
#include <QPoint>

#include <cmath>

inline long long RoundHalfEven(double v)
{
    return std::llrint(std::nearbyint(v)); // default FE_TONEAREST rounds halves to even
}

// Screen units: window places are kept in twips, 15 to the pixel at 96 dpi.
constexpr int TwipsPerPixel = 15;

// Where a window of widthTwips x heightTwips sits in the middle of a screen
// of the given size in twips: the screen's size in whole twips, the place in
// whole twips.
inline QPoint CentredTwips(double screenWidthTwips, double screenHeightTwips, int widthTwips, int heightTwips)
{
    const double sw = double(RoundHalfEven(screenWidthTwips));
    const double sh = double(RoundHalfEven(screenHeightTwips));
    return QPoint(int(RoundHalfEven((sw - widthTwips) / 2.0)), int(RoundHalfEven((sh - heightTwips) / 2.0)));
}

// A place in twips to the nearest pixel.
inline QPoint TwipsToPixels(const QPoint &twips)
{
    return QPoint(int(RoundHalfEven(twips.x() / double(TwipsPerPixel))),
                  int(RoundHalfEven(twips.y() / double(TwipsPerPixel))));
}
