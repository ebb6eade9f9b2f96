/*
 * Tries UTF-8 first and turns to GB18030 only when the bytes are invalid.
 */
#include "platform/mpv/StreamText.h"

#include <QStringDecoder>

QString decodeStreamText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
    if (gbk.isValid())
        return gbk.decode(bytes);
    // Without a GB18030 codec, invalid bytes become replacement characters.
    return QString::fromUtf8(bytes);
}
