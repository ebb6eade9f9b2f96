#include "platform/media/StreamText.h"

#include "platform/text/Gbk.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// How many bytes at the end of `bytes` begin a UTF-8 sequence that the end
// cuts short (0 when the last sequence is whole or the bytes are no UTF-8).
qsizetype cutSequence(const QByteArray &bytes)
{
    for (qsizetype back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: the lead is further back
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

QString decodeStreamText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Stations cut titles at a byte limit, also in the middle of a character:
    // UTF-8 text with Chinese in it, whole but for its last character, is the
    // station's UTF-8, shown without that character.
    if (const qsizetype cut = cutSequence(bytes)) {
        QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString head = whole.decode(bytes.left(bytes.size() - cut));
        const bool chinese = std::any_of(head.cbegin(), head.cend(), [](QChar c) { return c.unicode() >= 0x80; });
        if (!whole.hasError() && chinese)
            return head;
    }
    return DecodeGbk(bytes).text;
}

QString cleanStreamText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == u'\v' || u == u'\f')
            clean += QLatin1Char(' ');
        else if (u >= 0x20 && (u < 0x7F || u > 0x9F))
            clean += c;
    }
    qsizetype from = 0;
    qsizetype to = clean.size();
    while (from < to && clean[from] == QLatin1Char(' '))
        ++from;
    while (to > from && clean[to - 1] == QLatin1Char(' '))
        --to;
    return clean.mid(from, to - from);
}
