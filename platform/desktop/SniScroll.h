#pragma once
// What a panel's Scroll call on the tray icon means as a turn of the wheel.
// Panels disagree on the units, and say nothing of which they use: the policy
// goes by the panel's program where it is known, by what it sends otherwise.
#include <QString>

// How a panel counts the wheel in its Scroll calls. Qt's panels (Plasma,
// LXQt) send the wheel's angle in eighths of a degree, up positive, 120 a
// notch and less for a touchpad's stroke; GTK's (GNOME's extension,
// xfce4-panel) send steps as GTK counts them, down positive. waybar sends
// GTK's smooth scroll rounded to whole units, down positive: a wheel's
// notch comes to 1.5 and is sent as 2, a touchpad's stroke as 1.
enum class SniScrollUnits { QtAngle, GtkSteps, WaybarHalfSteps };

// The units of the panel program `program` (its process's name). A panel not
// known by name is judged by what it sends: whole notches of 120 are Qt's.
SniScrollUnits SniScrollUnitsOf(const QString &program, int delta);

// A panel's Scroll as a turn of the wheel, in eighths of a degree, up (louder)
// positive; 0 for nothing to do. One call turns it by three notches at the
// most: a fast flick of a wheel comes as a few notches, and a caller that
// counts otherwise (Scroll(15) meant as one notch) must not take the volume
// from one end to the other.
int SniScrollEighths(int delta, const QString &orientation, SniScrollUnits units);
