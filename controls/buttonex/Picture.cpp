#include "controls/buttonex/Picture.h"

#include "platform/Fonts.h"
#include "platform/Rounding.h"

#include <QImageReader>

int PixelsToHiMetric(int pixels)
{
    return int(RoundHalfEven(pixels * 2540.0 / 96.0));
}

int Picture::widthHiMetric() const
{
    return PixelsToHiMetric(image.width());
}

int Picture::heightHiMetric() const
{
    return PixelsToHiMetric(image.height());
}

PictureRef MakePicture(const QImage &image)
{
    auto p = std::make_shared<Picture>();
    p->image = image;
    return p;
}

PictureRef LoadPicture(const QString &path)
{
    if (path.isEmpty())
        return MakePicture();
    QImageReader reader(path);
    reader.setAutoTransform(false);
    auto p = std::make_shared<Picture>();
    p->image = reader.read(); // null for a missing or unreadable file
    p->fileName = path;
    return p;
}

QFont StdFont::toQFont() const
{
    QFont f(MapFaceName(name));
    f.setPointSizeF(size > 0 ? size : 9.0);
    // Font weights 1..1000 as Qt takes them.
    f.setWeight(QFont::Weight(qBound(1, weight > 0 ? weight : 400, 1000)));
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikethrough);
    return f;
}

FontRef MakeFont(const StdFont &font)
{
    return std::make_shared<StdFont>(font);
}
