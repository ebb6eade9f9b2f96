// The GB18030 conversion on the C library's iconv, held against ICU (through
// Qt's own GB18030 converter), which the player used before and whose results
// the station's stored files and the other tests rely on: hostile and edge
// inputs with their expected text, sweeps over every two-byte code, a large
// share of the four-byte ones and every code point, random byte soups, and
// the same conversions on several threads at once.
#include "platform/text/Gbk.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

#include <thread>

namespace {

// What Qt's converter made of an input, with the same two facts that the player's decoder reports,
// so that a check can compare them field by field.
struct Reference {
    QString text;
    bool invalid;
};

// A new converter for each call, so no input can affect the next. Stateless also makes a sequence
// cut off at the end count as an error at once instead of being kept for a following call.
Reference icuDecode(const QByteArray &bytes)
{
    QStringDecoder decoder("GB18030", QStringDecoder::Flag::Stateless);
    // The type has to be spelled out as QString: decode() returns a proxy that converts only when
    // it is assigned to a string. With auto, hasError() below would be asked before any byte had
    // been read.
    QString text = decoder.decode(bytes);
    return {text, decoder.hasError()};
}

// Returns the same type as EncodeGbk, so both results compare directly. As in icuDecode, the
// assignment to a QByteArray runs the conversion, and only then does hasError() mean anything.
GbkBytes icuEncode(QStringView text)
{
    QStringEncoder encoder("GB18030", QStringEncoder::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    return {bytes, encoder.hasError()};
}

// Takes ints because byte values above 0x7F in braces would be a narrowing error for a signed
// char. Callers pass 0 to 0xFF.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// Writes each UTF-16 unit as four hex digits, so that control characters, U+FFFD and lone
// surrogates can be told apart in a failure message. U+10000 reads "D800 DC00". Different texts
// give different strings, so comparing these is as strict as comparing the texts.
QString units(const QString &text)
{
    QStringList out;
    for (const QChar c : text)
        out << QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
    return out.join(u' ');
}

// Bytes that start, continue, break or end GB18030 sequences, and some of
// the codes where tables differ.
constexpr uchar Hostile[] = {0x00, 0x0D, 0x30, 0x31, 0x32, 0x35, 0x39, 0x3A, 0x40, 0x41, 0x51, 0x7E, 0x7F,
                             0x80, 0x81, 0x82, 0x84, 0x90, 0x95, 0x9A, 0xA4, 0xA5, 0xA6, 0xD9, 0xE3, 0xFE, 0xFF};

} // namespace

// QtTest runs each slot that has a _data partner once for each row of that table. The other slots
// are sweeps that take ICU's answer as the expected one and stop at their first mismatch, since
// QFAIL returns from the slot.
class TstGbk : public QObject {
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void everyTwoByteCode();
    void fourByteCodes();
    void everyCodePoint();
    void randomBytes();
    void randomText();
    void concurrentThreads();
};

// The invalid column speaks of the whole input: one bad sequence sets it, even when the rest
// converts. Column names must match those fetched in decode().
void TstGbk::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("invalid");

    QTest::newRow("nothing") << QByteArray() << QString() << false;
    QTest::newRow("ASCII line") << QByteArray("url=http://a/b\r\n") << QStringLiteral("url=http://a/b\r\n") << false;
    // The length is given because the literal would otherwise end at its NUL.
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QStringLiteral(u"a\u0000b") << false;
    QTest::newRow("two-byte text") << QByteArray::fromHex("b5e7cca8") << QStringLiteral("电台") << false;
    // 0x80 is good as a second byte, though the next row shows that it is no character by itself.
    QTest::newRow("trail byte 0x80") << QByteArray::fromHex("8180") << QStringLiteral(u"\u4E90") << false;

    // One U+FFFD for each invalid sequence, the scan going on where a byte
    // could start a character.
    QTest::newRow("lone 0x80 (the euro sign in code page 936)") << QByteArray::fromHex("418042")
                                                                << QStringLiteral(u"A\uFFFDB") << true;
    QTest::newRow("lone 0xFF") << QByteArray::fromHex("ff") << QStringLiteral(u"\uFFFD") << true;
    // The blank cannot be a second byte, so only the lead is replaced and the blank is read again
    // as itself. Swallowing it would lose line ends in the CR LF row below.
    QTest::newRow("lead, blank") << QByteArray::fromHex("8120") << QStringLiteral(u"\uFFFD ") << true;
    QTest::newRow("lead, CR LF") << QByteArray::fromHex("b50d0a") << QStringLiteral(u"\uFFFD\r\n") << true;
    QTest::newRow("lead, 0x7F") << QByteArray::fromHex("817f") << QStringLiteral(u"\uFFFD\u007F") << true;
    // 0xFF can neither continue nor start a character, so it goes with the lead into a single
    // U+FFFD, unlike the blank above.
    QTest::newRow("lead, 0xFF: one sequence") << QByteArray::fromHex("81ff41") << QStringLiteral(u"\uFFFDA") << true;
    // The sequence fails at its third byte, and the scan resumes right after the first: 81 becomes
    // U+FFFD, 30 is the digit 0 and 20 the blank.
    QTest::newRow("four-byte, third byte ASCII") << QByteArray::fromHex("813020")
                                                 << QStringLiteral(u"\uFFFD0 ") << true;
    // Resuming after the first byte lets the rest form a character: 81 is replaced, 30 is the
    // digit 0, and 81 41 is the two-byte code of U+4E04.
    QTest::newRow("four-byte, fourth byte a trail") << QByteArray::fromHex("81308141")
                                                    << QStringLiteral(u"\uFFFD0\u4E04") << true;
    QTest::newRow("four-byte, fourth byte 0xFF") << QByteArray::fromHex("813081ff")
                                                 << QStringLiteral(u"\uFFFD0\uFFFD") << true;
    // All four bytes are in range and only the character is lacking, so the whole code gives one
    // U+FFFD and no digits are left over.
    QTest::newRow("four-byte, no character") << QByteArray::fromHex("418431a53042")
                                             << QStringLiteral(u"A\uFFFDB") << true;
    // One step after E3329A35, the code of U+10FFFF, so well formed but outside Unicode.
    QTest::newRow("four-byte past U+10FFFF") << QByteArray::fromHex("e3329a36") << QStringLiteral(u"\uFFFD") << true;
    QTest::newRow("four-byte, last one") << QByteArray::fromHex("fe39fe39") << QStringLiteral(u"\uFFFD") << true;

    // A character the end cuts off is left out.
    QTest::newRow("lead at the end") << QByteArray::fromHex("b5e7b5") << QStringLiteral("电") << true;
    QTest::newRow("four-byte cut after two") << QByteArray::fromHex("418130") << QStringLiteral("A") << true;
    // Empty text with the flag set: an empty result alone does not mean that the input was empty.
    QTest::newRow("four-byte cut after three") << QByteArray::fromHex("813081") << QString() << true;

    // Valid four-byte codes.
    QTest::newRow("U+0080") << QByteArray::fromHex("81308130") << QStringLiteral(u"\u0080") << false;
    // The same text as for a bad sequence, but without the flag. The flag therefore cannot be
    // worked out by searching the result for U+FFFD.
    QTest::newRow("U+FFFD is a character too") << QByteArray::fromHex("8431a437") << QStringLiteral(u"\uFFFD") << false;
    QTest::newRow("byte order mark kept") << QByteArray::fromHex("8431953341") << QStringLiteral(u"\uFEFFA") << false;
    QTest::newRow("U+10000") << QByteArray::fromHex("90308130") << QStringLiteral(u"\U00010000") << false;
    // Codes from 90308130 on count upwards from U+10000, with steps of 12600, 1260, 10 and 1 for
    // the four bytes. Here 83*12600 + 2*1260 + 25*10 + 5 = 1048575, which is 0xFFFFF, and adding
    // 0x10000 gives U+10FFFF.
    QTest::newRow("U+10FFFF") << QByteArray::fromHex("e3329a35") << QStringLiteral(u"\U0010FFFF") << false;

    // Where the C library's table differs, the player's (ICU's and the code
    // page's) characters.
    QTest::newRow("A6D9 in text") << QByteArray::fromHex("b5e7a6d9cca8") << QStringLiteral(u"电\uE78D台") << false;
    QTest::newRow("A6F3") << QByteArray::fromHex("a6f3") << QStringLiteral(u"\uE796") << false;
    QTest::newRow("FE51") << QByteArray::fromHex("fe51") << QStringLiteral(u"\uE816") << false;
    QTest::newRow("FEA0") << QByteArray::fromHex("fea0") << QStringLiteral(u"\uE864") << false;
    QTest::newRow("82359037") << QByteArray::fromHex("82359037") << QStringLiteral(u"\u9FB4") << false;
    QTest::newRow("84318236") << QByteArray::fromHex("84318236") << QStringLiteral(u"\uFE10") << false;
    QTest::newRow("A8BC, alike in both") << QByteArray::fromHex("a8bc") << QStringLiteral(u"\u1E3F") << false;
}

// Holds both converters to the written expectation, so a mistake in a row shows up as a
// disagreement with ICU too. The texts are compared through units() to make a failure readable.
void TstGbk::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, invalid);

    const GbkText got = DecodeGbk(bytes);
    QCOMPARE(units(got.text), units(text));
    QCOMPARE(got.invalid, invalid);

    // No deviation from ICU among these.
    const Reference icu = icuDecode(bytes);
    QCOMPARE(units(icu.text), units(text));
    QCOMPARE(icu.invalid, invalid);
}

// likeIcu tells whether ICU yields exactly the expected bytes. It concerns the bytes only; the
// invalid flag has to agree in every row.
void TstGbk::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<bool>("likeIcu");

    QTest::newRow("nothing") << QString() << QByteArray() << false << true;
    QTest::newRow("ASCII") << QStringLiteral("a=b\r\n") << QByteArray("a=b\r\n") << false << true;
    QTest::newRow("two-byte text") << QStringLiteral("电台") << QByteArray::fromHex("b5e7cca8") << false << true;
    QTest::newRow("U+0080") << QStringLiteral(u"\u0080") << QByteArray::fromHex("81308130") << false << true;
    QTest::newRow("euro sign") << QStringLiteral(u"\u20AC") << QByteArray::fromHex("a2e3") << false << true;
    QTest::newRow("private use E000") << QStringLiteral(u"\uE000") << QByteArray::fromHex("aaa1") << false << true;
    QTest::newRow("U+10000") << QStringLiteral(u"\U00010000") << QByteArray::fromHex("90308130") << false << true;
    QTest::newRow("U+10FFFF") << QStringLiteral(u"\U0010FFFF") << QByteArray::fromHex("e3329a35") << false << true;

    // Where the C library's table differs.
    QTest::newRow("U+E78D") << QStringLiteral(u"\uE78D") << QByteArray::fromHex("a6d9") << false << true;
    QTest::newRow("U+E816") << QStringLiteral(u"\uE816") << QByteArray::fromHex("fe51") << false << true;
    QTest::newRow("U+9FB4") << QStringLiteral(u"\u9FB4") << QByteArray::fromHex("82359037") << false << true;
    QTest::newRow("U+FE10 in text") << QStringLiteral(u"电\uFE10台") << QByteArray::fromHex("b5e784318236cca8")
                                    << false << true;
    // By the count used for U+10FFFF above: 5*12600 + 2*1260 + 15*10 + 1 = 65671, which is
    // 0x10087, and adding 0x10000 gives U+20087.
    QTest::newRow("U+20087") << QStringLiteral(u"\U00020087") << QByteArray::fromHex("95329031") << false << true;
    QTest::newRow("U+215D7") << QStringLiteral(u"\U000215D7") << QByteArray::fromHex("9536b937") << false << true;

    // Surrogates without their other half: the byte 0x1A.
    QTest::newRow("lone low surrogate") << QStringLiteral(u"A\xDC00" u"B") << QByteArray::fromHex("411a42") << true
                                        << true;
    QTest::newRow("lone high surrogate before ASCII") << QStringLiteral(u"\xD800" u"A") << QByteArray::fromHex("1a41")
                                                      << true << true;
    // On purpose unlike ICU, which leaves out a high surrogate at the end
    // (waiting for a low one that never comes): nothing is lost silently.
    QTest::newRow("lone high surrogate at the end") << QStringLiteral(u"A\xD800") << QByteArray::fromHex("411a")
                                                    << true << false;
    // In this order the halves make no pair, so each becomes its own 0x1A. The high one stands at
    // the end, where ICU drops it.
    QTest::newRow("pair reversed") << QStringLiteral(u"\xDC00\xD800") << QByteArray::fromHex("1a1a") << true << false;
}

void TstGbk::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, invalid);
    QFETCH(bool, likeIcu);

    const GbkBytes got = EncodeGbk(text);
    QCOMPARE(got.bytes.toHex(), bytes.toHex());
    QCOMPARE(got.invalid, invalid);

    const GbkBytes icu = icuEncode(text);
    // Checks the deviation in both directions: a row marked false also fails if ICU's bytes come
    // to match, so an exception that is no longer needed gets noticed.
    QCOMPARE(icu.bytes == bytes, likeIcu);
    QCOMPARE(icu.invalid, invalid);
}

// Every lead byte with every second byte, alone and between ASCII letters.
void TstGbk::everyTwoByteCode()
{
    int compared = 0;
    // Starts at 0x80 and runs to 0xFF although neither is a lead byte, so that the handling of bad
    // first bytes is swept as well.
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        for (int trail = 0x00; trail <= 0xFF; ++trail) {
            const QByteArray code = bytesOf({lead, trail});
            // The letters show where the scan resumes. For 80 81, the code alone ends in a cut-off
            // lead, while before "y" (0x79) the 81 finds a second byte and makes a character.
            for (const QByteArray &bytes : {code, "x" + code + "y"}) {
                const GbkText got = DecodeGbk(bytes);
                const Reference icu = icuDecode(bytes);
                // Compares the strings themselves; the hex forms are built only for a mismatch,
                // which keeps the sweep quick.
                if (got.text != icu.text || got.invalid != icu.invalid)
                    QFAIL(qPrintable(QStringLiteral("%1: %2 (%3), ICU %4 (%5)")
                                         .arg(QString::fromLatin1(bytes.toHex()), units(got.text))
                                         .arg(got.invalid)
                                         .arg(units(icu.text))
                                         .arg(icu.invalid)));
                ++compared;
            }
        }
    }
    // Guards the loops: a range narrowed by mistake would otherwise pass with fewer codes tried.
    QCOMPARE(compared, 128 * 256 * 2);
}

// All four-byte codes of the first bytes that hold the BMP's mapped ranges
// (81..84), the first and last supplementary ones and the unassigned rest.
void TstGbk::fourByteCodes()
{
    int compared = 0;
    for (int b0 : {0x81, 0x82, 0x83, 0x84, 0x85, 0x8F, 0x90, 0xA0, 0xE3, 0xE4, 0xFE}) {
        for (int b1 = 0x30; b1 <= 0x39; ++b1) {
            // The third byte has the range of a lead (126 values) and the fourth that of a digit
            // (10 values), so every code tried here is well formed, whether or not it has a
            // character.
            for (int b2 = 0x81; b2 <= 0xFE; ++b2) {
                for (int b3 = 0x30; b3 <= 0x39; ++b3) {
                    const QByteArray bytes = bytesOf({b0, b1, b2, b3});
                    const GbkText got = DecodeGbk(bytes);
                    const Reference icu = icuDecode(bytes);
                    if (got.text != icu.text || got.invalid != icu.invalid)
                        QFAIL(qPrintable(QStringLiteral("%1: %2 (%3), ICU %4 (%5)")
                                             .arg(QString::fromLatin1(bytes.toHex()), units(got.text))
                                             .arg(got.invalid)
                                             .arg(units(icu.text))
                                             .arg(icu.invalid)));
                    ++compared;
                }
            }
        }
    }
    QCOMPARE(compared, 11 * 10 * 126 * 10);
}

// Every code point alone, then all of them in one text, which reads back.
void TstGbk::everyCodePoint()
{
    QString all;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        const QString text = QString::fromUcs4(&cp, 1);
        const GbkBytes got = EncodeGbk(text);
        GbkBytes icu = icuEncode(text);
        // The text is this one unit, so ICU's result is empty and can simply be replaced. The
        // error flag needs no correction, as ICU sets it anyway.
        if (QChar::isHighSurrogate(cp))
            icu.bytes = "\x1a"; // ICU waits for the low half; see encode()
        if (got.bytes != icu.bytes || got.invalid != icu.invalid)
            QFAIL(qPrintable(QStringLiteral("U+%1: %2 (%3), ICU %4 (%5)")
                                 .arg(quint32(cp), 4, 16, QLatin1Char('0'))
                                 .arg(QString::fromLatin1(got.bytes.toHex()))
                                 .arg(got.invalid)
                                 .arg(QString::fromLatin1(icu.bytes.toHex()))
                                 .arg(icu.invalid)));
        // Surrogates stay out of the long text: they would not read back, and U+DBFF followed by
        // U+DC00 would join into U+10FC00.
        if (!QChar::isSurrogate(cp))
            all += text;
    }
    const GbkBytes bytes = EncodeGbk(all);
    QVERIFY(!bytes.invalid);
    QVERIFY(bytes.bytes == icuEncode(all).bytes);
    const GbkText back = DecodeGbk(bytes.bytes);
    QVERIFY(!back.invalid);
    // Equality here also shows that no two code points share a code, since the second of them
    // would have come back as the first or the reverse.
    QVERIFY(back.text == all);
}

// Short strings of the bytes around sequence boundaries, in every mix.
void TstGbk::randomBytes()
{
    // A fixed seed gives the same inputs on each run, so a failure can be repeated.
    QRandomGenerator random(20261214);
    for (int i = 0; i < 200000; ++i) {
        // The upper bound is excluded: 1 to 11 bytes. They may start uninitialized because the
        // loop below writes each one.
        QByteArray bytes(random.bounded(1, 12), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(Hostile[random.bounded(int(std::size(Hostile)))]);
        const GbkText got = DecodeGbk(bytes);
        const Reference icu = icuDecode(bytes);
        if (got.text != icu.text || got.invalid != icu.invalid)
            QFAIL(qPrintable(QStringLiteral("%1: %2 (%3), ICU %4 (%5)")
                                 .arg(QString::fromLatin1(bytes.toHex()), units(got.text))
                                 .arg(got.invalid)
                                 .arg(units(icu.text))
                                 .arg(icu.invalid)));
    }
}

// Texts of ASCII, Chinese, the differing characters and surrogates in any order.
void TstGbk::randomText()
{
    // The surrogates can meet as pairs, such as D840 DC87 for U+20087 or DBFF DFFF for U+10FFFF,
    // or stand alone, depending on the order drawn.
    const char16_t pool[] = {u'a', u'=', u'\r', 0x0080, 0x7535, 0x53F0, 0xE78D, 0xE816, 0x9FB4,
                             0xFE10, 0xFFFD, 0xD800, 0xD840, 0xDC87, 0xDBFF, 0xDFFF};
    QRandomGenerator random(1214);
    for (int i = 0; i < 100000; ++i) {
        // At least one unit, which text.back() below relies on.
        QString text(random.bounded(1, 10), Qt::Uninitialized);
        for (QChar &c : text)
            c = QChar(pool[random.bounded(int(std::size(pool)))]);
        const GbkBytes got = EncodeGbk(text);
        GbkBytes icu = icuEncode(text);
        // A high surrogate in last place is always without its partner. Here other characters may
        // precede it, so the missing byte is appended instead of replacing the result as in
        // everyCodePoint().
        if (text.back().isHighSurrogate())
            icu.bytes += '\x1a'; // see encode()
        if (got.bytes != icu.bytes || got.invalid != icu.invalid)
            QFAIL(qPrintable(QStringLiteral("%1: %2 (%3), ICU %4 (%5)")
                                 .arg(units(text), QString::fromLatin1(got.bytes.toHex()))
                                 .arg(got.invalid)
                                 .arg(QString::fromLatin1(icu.bytes.toHex()))
                                 .arg(icu.invalid)));
    }
}

// The stream's titles are read on the media engine's threads while the
// settings are read on others: each thread converts on its own.
void TstGbk::concurrentThreads()
{
    // Mixes good codes, one from the differing table entries, and errors. FF is invalid; 81 30
    // meets the B5 F7 of the next repeat, fails at the fourth byte and gives U+FFFD and the digit
    // 0. In the last repeat the end cuts it off.
    const QByteArray gbk = QByteArray::fromHex("b5f7c6b5b9e3b2a5a6d9ff8130").repeated(50);
    // The expected results are made on this thread before the others start, so the threads are
    // held against conversions that ran alone.
    const QString text = DecodeGbk(gbk).text;
    const QString chinese = QStringLiteral("调频广播网络电台").repeated(50);
    const QByteArray chineseBytes = EncodeGbk(chinese).bytes;
    // Makes sure the yardstick is real text: if decoding gave nothing at all, the threads would
    // agree with it and the test would pass.
    QCOMPARE(text.left(4), QStringLiteral("调频广播"));

    // The threads only count mismatches, because a QtTest macro inside the lambda would return
    // from the lambda and not from the test. The counter is atomic as all of them may raise it.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda captures by reference, which holds only because the threads are joined before
        // these locals go out of scope.
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (DecodeGbk(gbk).text != text || EncodeGbk(chinese).bytes != chineseBytes)
                    ++wrong;
            }
        });
    }
    // Joining comes before the count is read, so that it is final, and destroying a thread still
    // joinable would end the program.
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
}

QTEST_GUILESS_MAIN(TstGbk)
#include "tst_gbk.moc"
