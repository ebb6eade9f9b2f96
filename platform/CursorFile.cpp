#include "platform/CursorFile.h"

#include "platform/AppPaths.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

std::optional<QCursor> LoadCursorFromFile(const QString &path)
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
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}

QCursor HandCursor()
{
    static const QCursor hand =
        LoadCursorFromFile(ResFile(QStringLiteral("hand.cur"))).value_or(QCursor(Qt::PointingHandCursor));
    return hand;
}
