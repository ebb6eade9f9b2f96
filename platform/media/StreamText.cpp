#include "platform/media/StreamText.h"

#include "platform/text/Gbk.h"

#include <QStringDecoder>

QString decodeStreamText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeGbk(bytes).text;
}
