#include "fuzz/ReferenceScanner.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// The file as a sequence of code-page characters: a double-byte character of
// the station's Chinese texts is one character, as the scanning rules count.
// Bytes that are not valid in the code page become U+FFFD.
class CharStream {
public:
    explicit CharStream(const QByteArray &bytes)
    {
        QStringDecoder decode("GB18030", QStringDecoder::Flag::Stateless);
        chars_ = QString(decode(bytes)).toUcs4();
    }
    bool atEnd() const { return pos_ >= chars_.size(); }
    qsizetype left() const { return chars_.size() - pos_; }
    char32_t next() { return char32_t(chars_.at(pos_++)); }
    void skip(qsizetype n) { pos_ += n; }

    // The rest of the line: up to CR, or CR LF, which is consumed and not
    // kept, or up to the end. A lone LF is an ordinary character here.
    // Fails (false) only when the end had already been reached.
    bool readLine(QString &out)
    {
        if (atEnd())
            return false;
        out.clear();
        while (!atEnd()) {
            const char32_t c = next();
            if (c == U'\r') {
                if (!atEnd() && chars_.at(pos_) == U'\n')
                    ++pos_;
                break;
            }
            append(out, c);
        }
        return true;
    }

    static void append(QString &s, char32_t c)
    {
        if (QChar::requiresSurrogates(c)) {
            s.append(QChar(QChar::highSurrogate(c)));
            s.append(QChar(QChar::lowSurrogate(c)));
        } else {
            s.append(QChar(char16_t(c)));
        }
    }

private:
    QList<uint> chars_;
    qsizetype pos_ = 0;
};

} // namespace

QString ReferenceReadSetting(const QString &path, const QString &section, const QString &key,
                    ReaderChannels &io)
{
    QByteArray bytes;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            io.setStatus(SettingsNodeNotFoundText());
            return QString();
        }
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            io.setStatus(SettingsNodeNotFoundText());
            return QString();
        }
    } // closed here: the scan below works on the copy in memory
    CharStream in(bytes);

    // Phase 1: find "[section]". A "[" anywhere starts a name, which may run
    // over line ends; the first name that matches wins, and the two characters
    // after its "]" are taken to be the header's CR LF.
    QString name;
    while (!in.atEnd()) {
        const char32_t c = in.next();
        if (c == U'[') {
            while (!in.atEnd()) {
                const char32_t n = in.next();
                if (n == U']')
                    break;
                CharStream::append(name, n);
            }
        }
        if (name == section) {
            if (in.left() < 2) {
                io.setStatus(SettingsNodeNotFoundText());
                return QString();
            }
            in.skip(2);
            break;
        }
        name.clear();
    }

    // Phase 2: keys are everything up to the next "=", line ends included,
    // so a header line or a blank line becomes the front of the key after it.
    // The search does not stop at the next section.
    QString keyBuf;
    QString value;
    for (;;) {
        keyBuf.clear();
        while (!in.atEnd()) {
            const char32_t c = in.next();
            if (c == U'=')
                break;
            CharStream::append(keyBuf, c);
        }
        const bool found = (keyBuf == key);
        // The read of the rest of the line: the value, or the skipped value of
        // a key that did not match. At the end of the file it fails, and the
        // user decides: Abort gives up, Retry reads again, Ignore goes on.
        for (;;) {
            if (in.readLine(value))
                break;
            const MsgAnswer a = io.askMissingField();
            if (a == MsgAnswer::Ignore)
                break;
            if (a != MsgAnswer::Retry)
                return QString(); // Abort, or the box closed otherwise
        }
        if (found)
            return value;
    }
}
