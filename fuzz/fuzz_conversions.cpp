// The 16-bit and date conversions on arbitrary text, read from the bytes both
// as the settings file's code page and as UTF-8. Besides the sanitizers'
// checks: a number that converts prints back to text that converts to the
// same number, and a date that converts is a valid date and time.
#include "settings/Conversions.h"

#include <QStringDecoder>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
    for (const QString &text : {QString(gbk(bytes)), QString::fromUtf8(bytes)}) {
        if (const auto n = ToInt16(text)) {
            const auto again = ToInt16(QString::number(*n));
            if (!again || *again != *n)
                abort();
        }
        if (const auto d = ToDate(text)) {
            if (!d->date().isValid() || !d->time().isValid())
                abort();
        }
    }
    return 0;
}
