#include "controls/buttonex/Picture.h"

#include "platform/desktop/Fonts.h"
#include "platform/desktop/Rounding.h"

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
    const auto read = [](const QString &file) {
        QImageReader reader(file);
        reader.setAutoTransform(false);
        return reader.read(); // null for a missing or unreadable file
    };
    auto p = std::make_shared<Picture>();
    p->image = read(path);
    p->fileName = path;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (!p->image.isNull() && dot > path.lastIndexOf(QLatin1Char('/'))) {
        // A 2x drawing of another size would not line up with the outline
        // and size the 1x picture gives the control: ignore it.
        const QImage sharp = read(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
        if (sharp.size() == p->image.size() * 2)
            p->sharp = sharp;
    }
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
