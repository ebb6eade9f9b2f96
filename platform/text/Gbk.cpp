#include "platform/text/Gbk.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>

namespace {

// Codes where the C library's GB18030 table (which follows GB18030-2022 for
// them) and the player's (ICU's, GB18030-2005, and the Windows code page for
// the two-byte ones) disagree: the bytes, big-endian in one number, and the
// character the player reads and writes for them. Both ways round: the C
// library reads A6D9 as U+FE10 and has no bytes for U+E78D, nor a character
// for 84318236.
struct Override {
    quint32 code;
    char16_t ch;
};
constexpr std::array<Override, 42> Overrides{{
    {0x82359037, 0x9FB4}, {0x82359038, 0x9FB5}, {0x82359039, 0x9FB6}, {0x82359130, 0x9FB7},
    {0x82359131, 0x9FB8}, {0x82359132, 0x9FB9}, {0x82359133, 0x9FBA}, {0x82359134, 0x9FBB},
    {0x84318236, 0xFE10}, {0x84318237, 0xFE11}, {0x84318238, 0xFE12}, {0x84318239, 0xFE13},
    {0x84318330, 0xFE14}, {0x84318331, 0xFE15}, {0x84318332, 0xFE16}, {0x84318333, 0xFE17},
    {0x84318334, 0xFE18}, {0x84318335, 0xFE19},
    {0xA6D9, 0xE78D}, {0xA6DA, 0xE78E}, {0xA6DB, 0xE78F}, {0xA6DC, 0xE790},
    {0xA6DD, 0xE791}, {0xA6DE, 0xE792}, {0xA6DF, 0xE793}, {0xA6EC, 0xE794},
    {0xA6ED, 0xE795}, {0xA6F3, 0xE796},
    {0xFE51, 0xE816}, {0xFE52, 0xE817}, {0xFE53, 0xE818}, {0xFE59, 0xE81E},
    {0xFE61, 0xE826}, {0xFE66, 0xE82B}, {0xFE67, 0xE82C}, {0xFE6C, 0xE831},
    {0xFE6D, 0xE832}, {0xFE76, 0xE83B}, {0xFE7E, 0xE843}, {0xFE90, 0xE854},
    {0xFE91, 0xE855}, {0xFEA0, 0xE864},
}};

const Override *overrideForCode(quint32 code)
{
    const auto it = std::find_if(Overrides.begin(), Overrides.end(),
                                 [code](const Override &o) { return o.code == code; });
    return it == Overrides.end() ? nullptr : it;
}

const Override *overrideForChar(char16_t ch)
{
    // All of them lie in 9FB4..FE19; most text never comes near.
    if (ch < 0x9FB4 || ch > 0xFE19)
        return nullptr;
    const auto it = std::find_if(Overrides.begin(), Overrides.end(),
                                 [ch](const Override &o) { return o.ch == ch; });
    return it == Overrides.end() ? nullptr : it;
}

constexpr const char *Utf16 = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";

// One iconv converter. It carries state between calls, so a thread never
// shares its own; it is opened on a thread's first conversion, which is when
// the C library loads its GB18030 module.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool ok() const { return cd_ != iconv_t(-1); }

    // Converts [in, inEnd) into out from `used` on, growing it as needed;
    // stops at the first input it cannot convert and returns where that is.
    template<typename Out>
    const char *convert(const char *in, const char *inEnd, Out &out, qsizetype &used)
    {
        using Unit = typename Out::value_type;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        size_t srcLeft = size_t(inEnd - in);
        while (srcLeft > 0) {
            if (out.size() - used < 8)
                out.resize(out.size() + 8 + qsizetype(srcLeft) * 2);
            char *dst = reinterpret_cast<char *>(out.data() + used);
            size_t dstLeft = size_t(out.size() - used) * sizeof(Unit);
            const size_t result = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - qsizetype(dstLeft / sizeof(Unit));
            if (result != size_t(-1))
                break;
            if (errno != E2BIG)
                break;
        }
        return src;
    }

private:
    iconv_t cd_;
};

Converter &decoder()
{
    thread_local Converter c(Utf16, "GB18030");
    return c;
}

Converter &encoder()
{
    thread_local Converter c("GB18030", Utf16);
    return c;
}

// One character's bytes as GB18030 structures them, before any table.
struct Piece {
    enum Kind {
        Char,    // a whole one-, two- or four-byte code
        Invalid, // bytes no code starts or continues with: one U+FFFD for them
        Cut,     // the start of a code the bytes end in
    };
    Kind kind;
    int length;
};

bool isLead(uchar b) { return b >= 0x81 && b <= 0xFE; }
bool isDigit(uchar b) { return b >= 0x30 && b <= 0x39; }

// A sequence that breaks off is one invalid byte, its lead, and the scan goes
// on right after it, as ICU's converter does, whenever a byte after the lead
// could start a character: the second byte of a four-byte code is a digit, and
// a two-byte code breaks at an ASCII byte or at 0xFF. Only 0xFF can start
// nothing, and is taken with its lead.
Piece pieceAt(const uchar *p, const uchar *end)
{
    const uchar b0 = p[0];
    if (b0 < 0x80)
        return {Piece::Char, 1};
    if (!isLead(b0))
        return {Piece::Invalid, 1}; // 0x80, 0xFF
    if (end - p < 2)
        return {Piece::Cut, 1};
    const uchar b1 = p[1];
    if (b1 >= 0x40 && b1 <= 0xFE && b1 != 0x7F)
        return {Piece::Char, 2};
    if (b1 == 0xFF)
        return {Piece::Invalid, 2};
    if (!isDigit(b1))
        return {Piece::Invalid, 1};
    if (end - p < 3)
        return {Piece::Cut, 2};
    if (!isLead(p[2]))
        return {Piece::Invalid, 1};
    if (end - p < 4)
        return {Piece::Cut, 3};
    if (!isDigit(p[3]))
        return {Piece::Invalid, 1};
    return {Piece::Char, 4};
}

quint32 codeAt(const uchar *p, int length)
{
    return length == 2 ? qFromBigEndian<quint16>(p) : qFromBigEndian<quint32>(p);
}

class Decoding {
public:
    explicit Decoding(QByteArrayView bytes)
        : begin_(reinterpret_cast<const uchar *>(bytes.data())), end_(begin_ + bytes.size())
    {
        // Never more UTF-16 units than bytes: four bytes give at most a pair.
        text_.resize(bytes.size());
    }

    GbkText run()
    {
        const uchar *plain = begin_; // the whole codes not converted yet
        for (const uchar *p = begin_; p < end_;) {
            const Piece piece = pieceAt(p, end_);
            if (piece.kind == Piece::Char) {
                const Override *o = piece.length > 1 ? overrideForCode(codeAt(p, piece.length)) : nullptr;
                if (!o) {
                    p += piece.length;
                    continue;
                }
                convertWhole(plain, p);
                append(o->ch);
            } else {
                convertWhole(plain, p);
                if (piece.kind == Piece::Cut) {
                    invalid_ = true; // and the cut character is left out
                    plain = end_;
                    break;
                }
                replaceInvalid();
            }
            p += piece.length;
            plain = p;
        }
        convertWhole(plain, end_);
        text_.truncate(used_);
        return {std::move(text_), invalid_};
    }

private:
    void append(char16_t ch)
    {
        if (used_ == text_.size())
            text_.resize(used_ + 8);
        text_[used_++] = QChar(ch);
    }

    void replaceInvalid()
    {
        append(QChar::ReplacementCharacter);
        invalid_ = true;
    }

    // Whole codes, ASCII or not: through iconv; a code it has no character
    // for (four-byte codes past the assigned ranges) becomes U+FFFD.
    void convertWhole(const uchar *from, const uchar *to)
    {
        if (from == to)
            return;
        Converter &c = decoder();
        while (from < to) {
            if (c.ok()) {
                from = reinterpret_cast<const uchar *>(c.convert(reinterpret_cast<const char *>(from),
                                                                 reinterpret_cast<const char *>(to), text_, used_));
            } else {
                // No converter: ASCII still reads; nothing else can.
                for (; from < to && *from < 0x80; ++from)
                    append(char16_t(*from));
            }
            if (from < to) {
                replaceInvalid();
                from += pieceAt(from, to).length;
            }
        }
    }

    const uchar *begin_;
    const uchar *end_;
    QString text_;
    qsizetype used_ = 0;
    bool invalid_ = false;
};

// Past the BMP, GB18030 counts the code points through four-byte codes from
// 90308130 on. The C library writes two-byte codes for the six of them that
// GB18030-2022 moved there from private use (FE51 for U+20087 ...), which the
// player reads as private-use characters, so it is not asked.
quint32 supplementaryCode(char32_t cp)
{
    quint32 n = cp - 0x10000;
    const quint32 b3 = 0x30 + n % 10;
    n /= 10;
    const quint32 b2 = 0x81 + n % 126;
    n /= 126;
    const quint32 b1 = 0x30 + n % 10;
    const quint32 b0 = 0x90 + n / 10;
    return b0 << 24 | b1 << 16 | b2 << 8 | b3;
}

class Encoding {
public:
    explicit Encoding(QStringView text) : text_(text)
    {
        bytes_.resize(text.size() * 2); // grown where four-byte codes need it
    }

    GbkBytes run()
    {
        qsizetype plain = 0; // the characters not converted yet
        for (qsizetype i = 0; i < text_.size();) {
            const QChar ch = text_[i];
            if (ch.isHighSurrogate() && i + 1 < text_.size() && text_[i + 1].isLowSurrogate()) {
                convertWhole(plain, i);
                appendCode(supplementaryCode(QChar::surrogateToUcs4(ch, text_[i + 1])));
                i += 2;
                plain = i;
                continue;
            }
            const Override *o = ch.isSurrogate() ? nullptr : overrideForChar(ch.unicode());
            if (!ch.isSurrogate() && !o) {
                ++i;
                continue;
            }
            convertWhole(plain, i);
            if (o)
                appendCode(o->code);
            else
                replaceInvalid(); // a surrogate without its other half
            plain = ++i;
        }
        convertWhole(plain, text_.size());
        bytes_.truncate(used_);
        return {std::move(bytes_), invalid_};
    }

private:
    void append(char b)
    {
        if (used_ == bytes_.size())
            bytes_.resize(used_ + 8);
        bytes_[used_++] = b;
    }

    void appendCode(quint32 code)
    {
        for (int shift = code > 0xFFFF ? 24 : 8; shift >= 0; shift -= 8)
            append(char(code >> shift));
    }

    void replaceInvalid()
    {
        append('\x1a');
        invalid_ = true;
    }

    // Whole characters, through iconv, a run at a time.
    void convertWhole(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        Converter &c = encoder();
        const char *units = reinterpret_cast<const char *>(text_.data());
        while (from < to) {
            if (c.ok()) {
                const char *stop = c.convert(units + from * 2, units + to * 2, bytes_, used_);
                from = (stop - units) / 2;
            } else {
                // No converter: ASCII is still itself; nothing else has bytes.
                for (; from < to && text_[from].unicode() < 0x80; ++from)
                    append(char(text_[from].unicode()));
            }
            if (from < to) {
                replaceInvalid();
                from += text_[from].isHighSurrogate() && from + 1 < to ? 2 : 1;
            }
        }
    }

    QStringView text_;
    QByteArray bytes_;
    qsizetype used_ = 0;
    bool invalid_ = false;
};

} // namespace

GbkText DecodeGbk(QByteArrayView bytes)
{
    return Decoding(bytes).run();
}

GbkBytes EncodeGbk(QStringView text)
{
    return Encoding(text).run();
}
