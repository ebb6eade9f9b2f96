#pragma once
// Which of the toolkit's platforms the player runs on, by what the session
// offers:
//
//   - the user's own QT_QPA_PLATFORM, whatever it says;
//   - X11 ("xcb") wherever an X server is reachable, in a Wayland session too
//     (GNOME, Plasma and sway start Xwayland and set DISPLAY beside
//     WAYLAND_DISPLAY): there the windows go where the player puts them, the
//     notice slides in without taking the keyboard, and the guide page's
//     helper can be placed in the window;
//   - Wayland where only a Wayland display is there;
//   - otherwise the toolkit's own choice (which then says why it cannot start).
//
// The choice is the player's alone: the programs it starts (the browser for
// an address, the guide page's helper) get the session's environment as it was.
#include <QByteArray>

// The platform for these values of QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY; empty for the toolkit's own choice.
QByteArray ChoosePlatform(const QByteArray &userChoice, const QByteArray &display, const QByteArray &waylandDisplay);

// Makes the choice for this process while its application object is made:
// construct before it, destroy after it.
class SessionPlatform {
public:
    SessionPlatform();
    ~SessionPlatform();
    SessionPlatform(const SessionPlatform &) = delete;
    SessionPlatform &operator=(const SessionPlatform &) = delete;

private:
    bool set_ = false;
};
