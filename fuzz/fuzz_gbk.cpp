// The station's Chinese text through the player's GB18030 conversion, held
// against ICU (Qt's own GB18030 converter), which the player used before: the
// input read as bytes and, two bytes a unit, as UTF-16 text with any
// surrogates. Both ways the same result and the same verdict on invalid
// input, but for the one documented difference (platform/text/Gbk.h): a high
// surrogate at the very end, which ICU leaves out, waiting for its other
// half, and the player writes as the byte 0x1A as it does every lone
// surrogate. Text that converts without fault reads back as itself.
#include "platform/text/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const GbkText read = DecodeGbk(bytes);
    QStringDecoder icuDecoder("GB18030", QStringDecoder::Flag::Stateless);
    const QString icuText = icuDecoder.decode(bytes);
    if (read.text != icuText || read.invalid != icuDecoder.hasError())
        abort();

    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    const GbkBytes written = EncodeGbk(text);
    QStringEncoder icuEncoder("GB18030", QStringEncoder::Flag::Stateless);
    QByteArray icuBytes = icuEncoder.encode(text);
    if (!text.isEmpty() && text.back().isHighSurrogate())
        icuBytes += '\x1a';
    if (written.bytes != icuBytes || written.invalid != icuEncoder.hasError())
        abort();
    if (!written.invalid) {
        const GbkText back = DecodeGbk(written.bytes);
        if (back.invalid || back.text != text)
            abort();
    }
    return 0;
}
