/*
 * Builds a button under a given parent from a design file: the file becomes a property bag, which
 * supplies first the size, then the properties.
 */
#include "controls/buttonex/ButtonExFactory.h"

#include "platform/desktop/AppPaths.h"

QString ButtonEx1DesignFile()
{
    return ResFile(QStringLiteral("ButtonEx1.design"));
}

ButtonEx *LoadButtonEx(QWidget *parent, const QString &designFile)
{
    auto *button = new ButtonEx(parent);
    const PropertyBag bag = PropertyBag::load(designFile);
    // The host's record of the size comes first, in HiMetric.
    bool okX = false, okY = false;
    const int ex = bag.ReadProperty(QStringLiteral("_ExtentX")).toInt(&okX);
    const int ey = bag.ReadProperty(QStringLiteral("_ExtentY")).toInt(&okY);
    // Both extents must parse and lie within 1 to 999999, or neither is used: a width of 0 also
    // discards a good height.
    if (okX && okY && ex > 0 && ey > 0 && ex < 1000000 && ey < 1000000)
        button->resize(buttonex::HiMetricToPixels(ex), buttonex::HiMetricToPixels(ey));
    button->ReadProperties(bag);
    return button;
}

ButtonEx *LoadButtonEx1(QWidget *parent)
{
    ButtonEx *button = LoadButtonEx(parent, ButtonEx1DesignFile());
    button->setObjectName(QStringLiteral("ButtonEx1"));
    return button;
}
