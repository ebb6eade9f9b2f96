/*
 * Chooses between two font families, a serif one for Song text and a sans one for the rest.
 */
#include "platform/desktop/Fonts.h"

QString MapFaceName(const QString &face)
{
    // The Latin names match in any case, so "simsun" also gives the serif face.
    if (face == QStringLiteral("宋体") || face.compare(QStringLiteral("SimSun"), Qt::CaseInsensitive) == 0
        || face.compare(QStringLiteral("NSimSun"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Noto Serif CJK SC");
    return QStringLiteral("Noto Sans CJK SC");
}

QFont SongFont(double pointSize)
{
    QFont f(QStringLiteral("Noto Serif CJK SC"));
    f.setPointSizeF(pointSize);
    return f;
}

QFont SansFont(double pointSize)
{
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSizeF(pointSize);
    return f;
}
