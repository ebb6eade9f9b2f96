#pragma once
// The station's Chinese text, GB18030 (of which GBK, the Windows code page
// 936, is the two-byte part), to and from Unicode, through the C library's
// iconv. Qt would do it through ICU, whose GB18030 tables cost the resident
// player over a megabyte the first time they are used; the C library's
// converter is a fraction of that.
//
// The results are those the player always gave (ICU's): where the C
// library's tables differ (two dozen codes that GB18030-2005 and the Windows
// code page give to private-use characters), the code page's mapping is kept;
// invalid bytes become U+FFFD as ICU's converter resynchronises.
//
// Safe to call from any thread: each thread has its own converters.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

struct GbkText {
    QString text;
    bool invalid = false; // some bytes were not GB18030
};

struct GbkBytes {
    QByteArray bytes;
    bool invalid = false; // some characters had no GB18030 bytes
};

// The bytes as text. Each invalid sequence becomes one U+FFFD: a byte 0x80
// or 0xFF; a lead byte followed by 0xFF (both bytes); a lead byte whose
// sequence breaks off at a byte that could start a character (the lead byte
// alone; the scan goes on at the byte after it). A four-byte code with no
// character becomes one U+FFFD. A character cut off by the end of the bytes
// is left out. Any of these sets `invalid`.
GbkText DecodeGbk(QByteArrayView bytes);

// The text as GB18030 bytes: one, two or four per character. A surrogate
// that is not half of a pair has none: it becomes the byte 0x1A and sets
// `invalid`.
GbkBytes EncodeGbk(QStringView text);
