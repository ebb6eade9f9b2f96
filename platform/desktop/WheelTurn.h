#pragma once
// How a turn of a wheel counts, wherever it was turned: over the volume knob,
// over the tray icon, or as a panel reports it.
#include <QPoint>
#include <Qt>

// A turn of a wheel in eighths of a degree, up (louder) positive. A wheel
// turned sideways counts right as up.
inline int WheelTurn(int delta, Qt::Orientation orientation)
{
    return orientation == Qt::Horizontal ? -delta : delta;
}

// The same for a toolkit's wheel event, by its angle delta.
inline int WheelTurn(QPoint angleDelta)
{
    return angleDelta.y() != 0 ? WheelTurn(angleDelta.y(), Qt::Vertical) : WheelTurn(angleDelta.x(), Qt::Horizontal);
}
