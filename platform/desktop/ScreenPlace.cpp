/*
 * Works out window positions by plain rectangle arithmetic: the placing functions use only the
 * rectangles passed in, and a separate function asks Qt for the current screens.
 */
#include "platform/desktop/ScreenPlace.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <algorithm>

namespace {
long long overlap(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : (long long)common.width() * common.height();
}

long long distanceSquared(const QRect &a, const QRect &b)
{
    const QPoint d = a.center() - b.center();
    return (long long)d.x() * d.x() + (long long)d.y() * d.y();
}
} // namespace

QPoint KeepStripOnScreen(const QRect &window, int stripHeight, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return window.topLeft();
    const QRect strip(window.topLeft(), QSize(window.width(), stripHeight));
    QRegion desktop;
    for (const QRect &screen : screens)
        desktop += screen;
    if (QRegion(strip).subtracted(desktop).isEmpty())
        return window.topLeft(); // whole, if across screens
    const QRect screen = *std::max_element(screens.begin(), screens.end(), [&](const QRect &a, const QRect &b) {
        const long long oa = overlap(strip, a), ob = overlap(strip, b);
        if (oa != ob)
            return oa < ob;
        // Reached on equal overlap, such as zero everywhere for a strip off every screen; the
        // comparison is reversed so that the smallest centre distance counts as the maximum.
        return distanceSquared(strip, a) > distanceSquared(strip, b);
    });
    // QRect's right() is left + width - 1, hence the + 1. On a screen from 0 to 1919, a window 400
    // wide at 1800 moves to 1520; one 2000 wide gives -80, which the outer max raises to 0.
    const int x = std::max(screen.left(), std::min(window.x(), screen.right() + 1 - window.width()));
    const int y = std::max(screen.top(), std::min(window.y(), screen.bottom() + 1 - stripHeight));
    return QPoint(x, y);
}

QPoint BottomRightPlace(const QRect &area, const QSize &size, int rightMargin)
{
    return QPoint(area.right() + 1 - size.width() - rightMargin, area.bottom() + 1 - size.height());
}

QList<QRect> AvailableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}
