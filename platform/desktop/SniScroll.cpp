/*
 * Turns a panel's Scroll call into a wheel angle: the program's name, or failing that the delta,
 * picks the unit, which then scales the delta before it is clamped and handed to WheelTurn with
 * its axis.
 */
#include "platform/desktop/SniScroll.h"

#include "platform/desktop/WheelTurn.h"

#include <QStringList>

#include <algorithm>

namespace {
// A wheel notch in eighths of a degree, as Qt and Plasma count it.
constexpr int Notch = 120;
// What one Scroll call may turn the wheel by.
constexpr long long MostNotchesPerCall = 3;
} // namespace

SniScrollUnits SniScrollUnitsOf(const QString &program, int delta)
{
    static const QStringList qtPanels{QStringLiteral("plasmashell"), QStringLiteral("lxqt-panel")};
    static const QStringList gtkPanels{QStringLiteral("gnome-shell"), QStringLiteral("xfce4-panel")};
    if (qtPanels.contains(program))
        return SniScrollUnits::QtAngle;
    if (program == QLatin1String("waybar"))
        return SniScrollUnits::WaybarHalfSteps;
    if (gtkPanels.contains(program))
        return SniScrollUnits::GtkSteps;
    // Zero is also a multiple of 120, so it is ruled out first; -240 passes as an angle, 3 does
    // not.
    return delta != 0 && delta % Notch == 0 ? SniScrollUnits::QtAngle : SniScrollUnits::GtkSteps;
}

int SniScrollEighths(int delta, const QString &orientation, SniScrollUnits units)
{
    long long eighths = 0;
    switch (units) {
    case SniScrollUnits::QtAngle:
        eighths = delta;
        break;
    case SniScrollUnits::GtkSteps:
        // Widened before negating, as the lowest int has no positive counterpart.
        eighths = -(long long)delta * Notch;
        break;
    case SniScrollUnits::WaybarHalfSteps:
        // A wheel notch sent as 2 gives -120, a touchpad's 1 gives -60.
        eighths = -(long long)delta * (Notch / 2);
        break;
    }
    // Clamped before the cast to int, so nothing is cut off: GTK's -15 makes 1800, held to 360.
    eighths = std::clamp<long long>(eighths, -MostNotchesPerCall * Notch, MostNotchesPerCall * Notch);
    const bool sideways = orientation.compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0;
    return WheelTurn(int(eighths), sideways ? Qt::Horizontal : Qt::Vertical);
}
