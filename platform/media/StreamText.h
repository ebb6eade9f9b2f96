#pragma once
// Text that arrives inside a stream (ICY titles, tags) as bytes in no declared
// charset: stations send UTF-8 or the Chinese ANSI code page.
#include <QByteArray>
#include <QString>

// UTF-8 when the bytes are valid UTF-8 (or would be but for a last character
// cut short, which is left out), else GB18030 (a superset of GBK).
// Bytes neither can read become U+FFFD, never Latin-1 look-alikes.
QString decodeStreamText(const QByteArray &bytes);

// A title as it may be shown and sent (the window, MPRIS, the sound server):
// control characters (U+0000-U+001F, U+007F-U+009F) out, a line break or tab
// between words becomes a space, and none is left at either end.
QString cleanStreamText(const QString &text);
