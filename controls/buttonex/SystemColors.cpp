#include "controls/buttonex/SystemColors.h"

namespace {
// The classic desktop palette (the values of the common light scheme), indexed
// by system colour number. Fixed rather than taken from the Qt style so that a
// button looks the same on every desktop and its pixels can be checked.
constexpr QRgb kSystemColors[] = {
    0xC8C8C8, // 0 scroll bar
    0x000000, // 1 background
    0x99B4D1, // 2 active caption
    0xBFCDDB, // 3 inactive caption
    0xF0F0F0, // 4 menu
    0xFFFFFF, // 5 window
    0x646464, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0x000000, // 9 caption text
    0xB4B4B4, // 10 active border
    0xF4F7FC, // 11 inactive border
    0xABABAB, // 12 app workspace
    0x3399FF, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xF0F0F0, // 15 button face
    0xA0A0A0, // 16 button shadow
    0x6D6D6D, // 17 grey text
    0x000000, // 18 button text
    0x434E54, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x696969, // 21 3-D dark shadow
    0xE3E3E3, // 22 3-D light
    0x000000, // 23 info text
    0xFFFFE1, // 24 info background
};
}

QRgb SystemColorRgb(int index)
{
    if (index < 0 || index >= int(sizeof kSystemColors / sizeof kSystemColors[0]))
        return 0x000000;
    return kSystemColors[index];
}

QRgb ResolveColor(OleColor color)
{
    if ((color & 0xFF000000u) == 0x80000000u)
        return SystemColorRgb(int(color & 0xFFu));
    const quint32 r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

OleColor OleFromRgb(QRgb rgb)
{
    return OleColor(qRed(rgb)) | (OleColor(qGreen(rgb)) << 8) | (OleColor(qBlue(rgb)) << 16);
}
