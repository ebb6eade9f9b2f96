#pragma once
// What a person does to the tray icon, in the program's own terms, whichever
// notification area shows it (an XEmbed tray, a panel's status notifier
// item); the wheel turned over it counts as WheelTurn.h says.

enum class TrayAction {
    Toggle,      // the left press: the window shown, or hidden again
    DoubleClick, // the second press of a double click: nothing of its own, the first one toggled
    Menu,        // the right press: the tray menu
    PlayStop,    // the middle press: play, or stop what plays
};
