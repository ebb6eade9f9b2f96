#include "platform/desktop/ScreenScale.h"

#include <QByteArray>
#include <QtGlobal>

void SettleScaleFactor()
{
    // Nothing asked for, or the user has already said how the two combine.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR") || qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
        return;
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Without the desktop's scale Qt sizes text by the desktop's resolution,
    // which would enlarge it a second time on top of the factor.
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
}
