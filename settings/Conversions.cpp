/*
 * Turns the text of a settings value into a 16-bit integer or a date and time, or into nullopt
 * when it does not fit. Both conversions strip the blanks first, then match the whole text against
 * a pattern, and only then check the ranges. The patterns fix the form, so the numeric steps after
 * them never meet stray characters.
 */
#include "settings/Conversions.h"

#include "core/PlayerState.h"
#include "platform/desktop/Rounding.h"

#include <QRegularExpression>

namespace {

QString stripBlanks(const QString &text)
{
    // Blanks and tabs only: a line end inside a value is not a blank.
    qsizetype b = 0, e = text.size();
    while (b < e && (text.at(b) == u' ' || text.at(b) == u'\t'))
        ++b;
    while (e > b && (text.at(e - 1) == u' ' || text.at(e - 1) == u'\t'))
        --e;
    return text.mid(b, e - b);
}

std::optional<QTime> parseTime(const QString &h, const QString &m, const QString &s)
{
    // The patterns let through one or two digits per part, so only the upper limits need checking:
    // 23:59 passes, 24:00 does not. Left-out seconds arrive as empty text and count as 0.
    const int hh = h.toInt(), mm = m.toInt(), ss = s.isEmpty() ? 0 : s.toInt();
    if (hh > 23 || mm > 59 || ss > 59)
        return std::nullopt;
    return QTime(hh, mm, ss);
}

} // namespace

std::optional<qint16> ToInt16(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)\\z"));
    const QString t = stripBlanks(text);
    if (!number.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok); // QString::toDouble reads the C form whatever the locale
    // The bounds are one wider than the type because rounding comes later: 32767.4 becomes 32767,
    // while 32767.5 goes to the even 32768 and is refused below.
    if (!ok || !(v > -32769.0 && v < 32768.0))
        return std::nullopt;
    const long long r = RoundHalfEven(v);
    if (r < -32768 || r > 32767)
        return std::nullopt;
    return qint16(r);
}

std::optional<QDateTime> ToDate(const QString &text)
{
    static const QRegularExpression timeOnly(
        QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?\\z"));
    // The \2 demands the same separator twice, so 2008-01/05 does not match. It also takes group
    // 2, which puts month and day in groups 3 and 4.
    static const QRegularExpression dateTime(QStringLiteral(
        "^([0-9]{4})([-/])([0-9]{1,2})\\2([0-9]{1,2})"
        "(?:[ \\t]+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?\\z"));
    const QString t = stripBlanks(text);

    if (const auto m = timeOnly.match(t); m.hasMatch()) {
        const auto time = parseTime(m.captured(1), m.captured(2), m.captured(3));
        if (!time)
            return std::nullopt;
        return QDateTime(ZeroDate().date(), *time);
    }
    if (const auto m = dateTime.match(t); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        if (!date.isValid())
            return std::nullopt;
        QTime time(0, 0);
        if (m.hasCaptured(5)) {
            const auto parsed = parseTime(m.captured(5), m.captured(6), m.captured(7));
            if (!parsed)
                return std::nullopt;
            time = *parsed;
        }
        return QDateTime(date, time);
    }
    return std::nullopt;
}
