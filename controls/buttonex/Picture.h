#pragma once
// Picture and font objects as the button's properties hold them: shared,
// immutable values passed by reference. A picture reference is either null
// (unassigned), a picture without an image (assigned but empty) or a picture
// with an image.
#include <QFont>
#include <QImage>
#include <QString>
#include <memory>

struct Picture {
    QImage image; // null: the picture is empty
    QString fileName; // the file it was loaded from, if any
    // The same picture drawn at twice the pixels, for screens with twice the
    // pixels: null unless a NAME@2x.EXT of exactly twice the size lay beside
    // the file. Sizes, outlines and saved designs always go by `image`.
    QImage sharp;
    bool hasImage() const { return !image.isNull(); }
    // Size in HiMetric (hundredths of a millimetre) at 96 dots per inch.
    int widthHiMetric() const;
    int heightHiMetric() const;
};
using PictureRef = std::shared_ptr<const Picture>;

// True when the reference is assigned and holds an image.
inline bool HasImage(const PictureRef &p) { return p && p->hasImage(); }

// An assigned picture holding image (empty when image is null).
PictureRef MakePicture(const QImage &image = QImage());

// Loads a picture file. An empty path gives an assigned but empty picture, and
// so does a file that is missing or cannot be read: the caller always gets a
// picture to assign. A 2x drawing beside it (NAME@2x.EXT) is loaded as `sharp`.
PictureRef LoadPicture(const QString &path);

// Pixels at 96 dots per inch to HiMetric, rounded half to even.
int PixelsToHiMetric(int pixels);

// A font object: what a saved design records of a font.
struct StdFont {
    QString name = QStringLiteral("宋体");
    double size = 9.0; // points
    int weight = 400;
    int charset = 134; // GB2312
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;

    bool operator==(const StdFont &) const = default;
    // The Qt font that draws it, the face mapped to an installed one.
    QFont toQFont() const;
};
using FontRef = std::shared_ptr<const StdFont>;

FontRef MakeFont(const StdFont &font = StdFont());
