#pragma once
// The conversions a settings value goes through before it is stored: a 16-bit
// integer and a date (with or without a time of day). Each says "no value"
// instead of guessing, and the loader ends the load at that key.
#include <QDateTime>
#include <QString>
#include <optional>

// A decimal number with blanks around it ignored, an optional sign and an
// optional fraction; the fraction rounds to the nearest integer, halves to the
// even neighbour (1.5 -> 2, 2.5 -> 2). Empty, malformed or outside
// -32768..32767: no value. The same in every locale.
std::optional<qint16> ToInt16(const QString &text);

// Year, month and day separated by "-" or "/" (2008-01-05, 2008/1/5),
// optionally followed by a blank and a time of day; or a time of day alone
// (20:00 or 20:00:00, 24-hour clock), which lands on ZeroDate()'s day. A date
// alone is midnight of that day. Anything else, the empty text included: no value.
std::optional<QDateTime> ToDate(const QString &text);
