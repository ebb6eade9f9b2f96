#include "platform/desktop/Fonts.h"

#include <QStringList>

namespace {
// Debian's Simplified Chinese faces, the package's own first: whichever of
// them the system has draws the text (the package asks for any one of them).
const QStringList SongFaces{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                            QStringLiteral("WenQuanYi Micro Hei")};
const QStringList SansFaces{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                            QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("AR PL UMing CN")};

QFont FontOf(const QStringList &faces, double pointSize)
{
    QFont f(faces.first());
    f.setFamilies(faces);
    f.setPointSizeF(pointSize);
    return f;
}
} // namespace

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
    return FontOf(SongFaces, pointSize);
}

QFont SansFont(double pointSize)
{
    return FontOf(SansFaces, pointSize);
}
