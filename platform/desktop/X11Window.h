#pragma once
// What an X11 window manager and the desktop's shell read from the player's
// windows beyond what Qt sets. Each call does nothing off X11 (natively on
// Wayland, offscreen), so callers need not ask where they run.
#include <optional>

class QWidget;

// Names `window` as the application whose menu entry is
// QGuiApplication::desktopFileName() (org.lumo.Player): the WM_CLASS class
// and the properties GNOME and KDE look for, so that the shell finds the
// entry's name and icon. Call once the window exists and before it is mapped.
void NameX11Window(QWidget *window);

// Keeps `window` out of task bars and pagers by its window state; set before
// each map, since the window manager drops the state when the window is
// withdrawn. (A tool window is kept out too, but Qt makes it transient for
// its group leader, which is never mapped: mutter calls that invalid.)
void KeepX11WindowOutOfTaskList(QWidget *window);

// Before `window` is unmapped: if it holds the keyboard, gives the keyboard
// back to the pointer's window, so that the window manager does not find
// the window it is about to unmanage still focused (mutter asserts that it
// is not and aborts the session when it has nowhere else to put the focus).
void ReleaseX11Focus(QWidget *window);

// Whether the window manager names `window` its active window (the root
// window's _NET_ACTIVE_WINDOW); nothing off X11 or where it names none.
// Qt's own idea can differ: under Xwayland mutter may drop the focus of a
// window the X server still gives the keyboard to.
std::optional<bool> X11WindowManagerCallsActive(QWidget *window);

// The rows at the bottom of the X screen that lie outside the window
// manager's work area (a bottom panel), read from the X server named by
// DISPLAY over a connection of its own: for a program running natively on
// Wayland beside Xwayland, on a compositor that keeps its panels out of the
// X work area but does not keep layer surfaces clear of them (KWin with
// Plasma's panels). 0 when there is no X server or no work area.
int X11WorkAreaBottomRows();
