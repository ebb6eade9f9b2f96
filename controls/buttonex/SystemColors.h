#pragma once
// Colour values as the button keeps them: 0x00BBGGRR for an RGB colour, or
// 0x800000nn for system colour nn, resolved here to the RGB the drawing uses.
#include <QRgb>
#include <QtGlobal>

using OleColor = quint32;

// System colour indices the button refers to.
enum SystemColorIndex : int {
    COLOR_WINDOWFRAME = 6,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
};

constexpr OleColor SystemColor(int index) { return 0x80000000u | quint32(index); }

// A colour that asks a raster routine to take its key from a source pixel.
constexpr OleColor KeyFromSource = 0xFFFFFFFFu;

// The fixed classic desktop value of system colour `index` as 0x00RRGGBB;
// black for an index the table does not know.
QRgb SystemColorRgb(int index);

// The RGB value (0x00RRGGBB, Qt's order, alpha 0) of a colour value. System
// colours go through the table; an RGB value keeps its low 24 bits.
QRgb ResolveColor(OleColor color);

// 0x00BBGGRR from a Qt colour value.
OleColor OleFromRgb(QRgb rgb);
