#include "platform/desktop/CursorFile.h"

#include "platform/desktop/AppPaths.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace {

struct CursorPicture {
    QImage image;
    QPoint hotSpot; // in the picture's own pixels
};

std::optional<CursorPicture> ReadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.read(1 << 20);
    // Header: reserved 0, type 2 (cursor), count; then 16-byte entries whose
    // bytes 4..7 hold the hotspot.
    if (data.size() < 22)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    if (qFromLittleEndian<quint16>(bytes) != 0 || qFromLittleEndian<quint16>(bytes + 2) != 2)
        return std::nullopt;
    const int hotX = qFromLittleEndian<quint16>(bytes + 10);
    const int hotY = qFromLittleEndian<quint16>(bytes + 12);

    // Qt's icon reader takes the cursor container once it is labelled an icon.
    QByteArray asIcon = data;
    asIcon[2] = 1;
    QBuffer buffer(&asIcon);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return CursorPicture{image, QPoint(hotX, hotY)};
}

} // namespace

std::optional<QCursor> LoadCursorFromFile(const QString &path, qreal ratio)
{
    const std::optional<CursorPicture> plain = ReadCursorFile(path);
    if (!plain)
        return std::nullopt;
    if (ratio < 0) {
        const auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        ratio = app ? app->devicePixelRatio() : 1.0;
    }
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (ratio >= 1.5 && dot > path.lastIndexOf(QLatin1Char('/'))) {
        const std::optional<CursorPicture> sharp = ReadCursorFile(path.left(dot) + QStringLiteral("@2x") + path.mid(dot));
        if (sharp && sharp->image.size() == plain->image.size() * 2) {
            // The X connection takes the picture and the hot spot as they are,
            // in the picture's own pixels, whatever the ratio the pixmap says.
            QPixmap pixmap = QPixmap::fromImage(sharp->image);
            pixmap.setDevicePixelRatio(2.0);
            return QCursor(pixmap, sharp->hotSpot.x(), sharp->hotSpot.y());
        }
    }
    return QCursor(QPixmap::fromImage(plain->image), plain->hotSpot.x(), plain->hotSpot.y());
}

QCursor HandCursor()
{
    static const QCursor hand =
        LoadCursorFromFile(ResFile(QStringLiteral("hand.cur"))).value_or(QCursor(Qt::PointingHandCursor));
    return hand;
}
