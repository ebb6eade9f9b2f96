// The 16-bit integer and date conversions of settings values.
#include "settings/Conversions.h"
#include "core/PlayerState.h"

#include <QLocale>
#include <QtTest>

using OptInt = std::optional<qint16>;
using OptDate = std::optional<QDateTime>;
// Makes the optional types known to Qt's metatype system, through which test columns store and
// fetch their values.
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptDate)

class TstConversions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A locale with a decimal comma must not change how "1.5" reads.
        QLocale::setDefault(QLocale(QLocale::German));
    }
    void toInt16_data();
    void toInt16();
    void toDate_data();
    void toDate();
};

void TstConversions::toInt16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("expected");
    // An empty optional stands for a failed conversion, which keeps it apart from a real 0 as in
    // the row "zero".
    const OptInt fail;
    QTest::newRow("plain") << "50" << OptInt(50);
    QTest::newRow("zero") << "0" << OptInt(0);
    QTest::newRow("blanks around") << "  7 " << OptInt(7);
    QTest::newRow("tab before") << "\t7" << OptInt(7);
    QTest::newRow("plus sign") << "+3" << OptInt(3);
    QTest::newRow("minus sign") << "-3" << OptInt(-3);
    QTest::newRow("1.4 rounds down") << "1.4" << OptInt(1);
    // Halves go to the even neighbour, not upward: 1.5 and 2.5 both give 2, and 3.5 gives 4.
    // Rounding with qRound or std::round would turn 2.5 into 3.
    QTest::newRow("1.5 rounds to even 2") << "1.5" << OptInt(2);
    QTest::newRow("2.5 rounds to even 2") << "2.5" << OptInt(2);
    QTest::newRow("3.5 rounds to even 4") << "3.5" << OptInt(4);
    QTest::newRow("-2.5 rounds to even -2") << "-2.5" << OptInt(-2);
    QTest::newRow("fraction only") << ".6" << OptInt(1);
    QTest::newRow("trailing point") << "4." << OptInt(4);
    QTest::newRow("largest") << "32767" << OptInt(32767);
    QTest::newRow("smallest") << "-32768" << OptInt(-32768);
    // The range is checked after rounding. 32767.4 becomes 32767 and fits; 32767.5 lies between
    // 32767 and 32768, goes to the even 32768 and fails. At the lower end -32768.5 goes to the
    // even -32768 and still fits.
    QTest::newRow("32767.4") << "32767.4" << OptInt(32767);
    QTest::newRow("-32768.5 rounds to even in range") << "-32768.5" << OptInt(-32768);
    QTest::newRow("32767.5 rounds out of range") << "32767.5" << fail;
    QTest::newRow("32768") << "32768" << fail;
    QTest::newRow("-32769") << "-32769" << fail;
    // Too many digits even for a 64-bit integer, so the conversion has to fail without wrapping
    // round to some small number.
    QTest::newRow("huge") << "99999999999999999999999" << fail;
    QTest::newRow("empty") << "" << fail;
    QTest::newRow("blanks only") << "   " << fail;
    QTest::newRow("sign only") << "-" << fail;
    QTest::newRow("point only") << "." << fail;
    QTest::newRow("two signs") << "--1" << fail;
    QTest::newRow("blank after sign") << "- 1" << fail;
    QTest::newRow("inner blank") << "1 2" << fail;
    // This is a valid number in the German locale set in initTestCase, and must fail all the same.
    QTest::newRow("decimal comma") << "1,5" << fail;
    QTest::newRow("exponent") << "1e3" << fail;
    QTest::newRow("hex") << "0x10" << fail;
    QTest::newRow("letters") << "abc" << fail;
    QTest::newRow("trailing letter") << "12a" << fail;
    // A line end is not one of the blanks that may surround a number, though a tab is. Trimming
    // with QString::trimmed() would let this row through.
    QTest::newRow("line end inside") << "12\n" << fail;
    // These are digits to Unicode, and so to QChar::isDigit(); only 0 to 9 of ASCII count.
    QTest::newRow("full-width digits") << QStringLiteral("１２") << fail;
}

void TstConversions::toInt16()
{
    QFETCH(QString, text);
    QFETCH(OptInt, expected);
    QCOMPARE(ToInt16(text), expected);
}

void TstConversions::toDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptDate>("expected");
    const OptDate fail;
    // A time without a date is placed on this day, so "20:00" yields a full QDateTime. The
    // schedule compares only the time of day.
    const QDate zero = ZeroDate().date();
    QTest::newRow("date with -") << "2008-01-05" << OptDate(QDateTime(QDate(2008, 1, 5), QTime(0, 0)));
    QTest::newRow("date with /") << "2008/01/05" << OptDate(QDateTime(QDate(2008, 1, 5), QTime(0, 0)));
    QTest::newRow("one-digit month and day") << "2008-1-5" << OptDate(QDateTime(QDate(2008, 1, 5), QTime(0, 0)));
    QTest::newRow("blanks around") << " 2008-01-05 " << OptDate(QDateTime(QDate(2008, 1, 5), QTime(0, 0)));
    QTest::newRow("date and time") << "2008-01-05 08:00" << OptDate(QDateTime(QDate(2008, 1, 5), QTime(8, 0)));
    QTest::newRow("date and time with seconds") << "2008/01/05 20:30:15"
                                                << OptDate(QDateTime(QDate(2008, 1, 5), QTime(20, 30, 15)));
    QTest::newRow("time alone") << "20:00" << OptDate(QDateTime(zero, QTime(20, 0)));
    QTest::newRow("time alone with seconds") << "20:00:00" << OptDate(QDateTime(zero, QTime(20, 0)));
    QTest::newRow("time alone, one-digit hour") << "8:05:09" << OptDate(QDateTime(zero, QTime(8, 5, 9)));
    QTest::newRow("midnight") << "00:00:00" << OptDate(ZeroDate());
    QTest::newRow("last second") << "23:59:59" << OptDate(QDateTime(zero, QTime(23, 59, 59)));
    QTest::newRow("leap day") << "2008-02-29" << OptDate(QDateTime(QDate(2008, 2, 29), QTime(0, 0)));
    QTest::newRow("empty") << "" << fail;
    QTest::newRow("blanks only") << "  " << fail;
    QTest::newRow("garbage") << "tomorrow" << fail;
    QTest::newRow("mixed separators") << "2008-01/05" << fail;
    // The shape is right but the calendar has no such day. It must fail, not roll over to 1 March.
    QTest::newRow("no such day") << "2008-02-30" << fail;
    QTest::newRow("not a leap year") << "2007-02-29" << fail;
    QTest::newRow("month 13") << "2008-13-01" << fail;
    QTest::newRow("hour 24") << "24:00" << fail;
    QTest::newRow("minute 60") << "20:60" << fail;
    QTest::newRow("second 60") << "20:00:60" << fail;
    QTest::newRow("hour alone") << "20" << fail;
    QTest::newRow("date then garbage") << "2008-01-05x" << fail;
    // A good date does not rescue a bad time: the whole text fails instead of giving midnight of
    // that day.
    QTest::newRow("date with bad time") << "2008-01-05 25:00" << fail;
    QTest::newRow("dots") << "2008.01.05" << fail;
    // As with the integers, a closing line end is refused. A regular expression ending in $ would
    // match before it.
    QTest::newRow("line end after") << "2008-01-05\n" << fail;
    QTest::newRow("line end after time") << "20:00\n" << fail;
}

void TstConversions::toDate()
{
    QFETCH(QString, text);
    QFETCH(OptDate, expected);
    const OptDate got = ToDate(text);
    // Compared first because QCOMPARE leaves the function on a mismatch. Below it both hold a
    // value or neither does, so *got is read only when there is one.
    QCOMPARE(got.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*got, *expected);
}

QTEST_GUILESS_MAIN(TstConversions)
#include "tst_conversions.moc"
