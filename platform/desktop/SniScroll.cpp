#include "platform/desktop/SniScroll.h"

#include "platform/desktop/WheelTurn.h"

#include <QStringList>

#include <algorithm>

namespace {
// A wheel notch in eighths of a degree, as Qt and Plasma count it.
constexpr int Notch = 120;
} // namespace

SniScrollUnits SniScrollUnitsOf(const QString &program, int delta)
{
    static const QStringList qtPanels{QStringLiteral("plasmashell"), QStringLiteral("lxqt-panel")};
    static const QStringList gtkPanels{QStringLiteral("gnome-shell"), QStringLiteral("xfce4-panel"),
                                       QStringLiteral("waybar")};
    if (qtPanels.contains(program))
        return SniScrollUnits::QtAngle;
    if (gtkPanels.contains(program))
        return SniScrollUnits::GtkSteps;
    return delta != 0 && delta % Notch == 0 ? SniScrollUnits::QtAngle : SniScrollUnits::GtkSteps;
}

int SniScrollEighths(int delta, const QString &orientation, SniScrollUnits units)
{
    long long eighths = units == SniScrollUnits::QtAngle ? delta : -(long long)delta * Notch;
    eighths = std::clamp<long long>(eighths, -100LL * Notch, 100LL * Notch);
    const bool sideways = orientation.compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0;
    return WheelTurn(int(eighths), sideways ? Qt::Horizontal : Qt::Vertical);
}
