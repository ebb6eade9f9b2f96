#pragma once
// The rounding the player uses wherever a floating value becomes an integer:
// to the nearest integer, an exact half to the even neighbour (2.5 -> 2, 3.5 -> 4).
#include <cmath>

inline long long RoundHalfEven(double v)
{
    return std::llrint(std::nearbyint(v)); // default FE_TONEAREST rounds halves to even
}

// Screen units: window places are kept in twips, 15 to the pixel at 96 dpi.
constexpr int TwipsPerPixel = 15;
