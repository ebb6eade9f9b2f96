#pragma once
// What a person does to the tray icon, in the program's own terms, whichever
// notification area shows it (an XEmbed tray, a panel's status notifier
// item), and how a turn of a wheel counts.
#include <QPoint>
#include <Qt>

enum class TrayAction {
    Toggle,      // the left press: the window shown, or hidden again
    DoubleClick, // the second press of a double click: nothing of its own, the first one toggled
    Menu,        // the right press: the tray menu
    PlayStop,    // the middle press: play, or stop what plays
};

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
