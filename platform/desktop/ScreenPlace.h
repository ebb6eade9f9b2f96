#pragma once
// Where windows may sit on the desktop. All rectangles are in the desktop's
// logical pixels, the screens' available areas (what panels and docks leave).
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// `window`'s place when its top strip of `stripHeight` rows lies whole on
// `screens` (across two of them, too); else the nearest place at which the
// strip lies whole on one screen (the one it overlaps most, else the nearest),
// so a borderless window can always be caught by its title strip again. A
// window wider than that screen keeps its left edge on the screen's left edge.
QPoint KeepStripOnScreen(const QRect &window, int stripHeight, const QList<QRect> &screens);

// The bottom-right corner place of a window of `size` on `area`, `rightMargin`
// pixels in from its right edge, its bottom on the area's bottom edge.
QPoint BottomRightPlace(const QRect &area, const QSize &size, int rightMargin);

// The available areas of the desktop's screens now.
QList<QRect> AvailableScreenAreas();
