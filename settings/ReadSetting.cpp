#include "settings/ReadSetting.h"

#include "platform/Gbk.h"

#include <QFile>
#include <QHash>

namespace {

// A value as the scan gives it: an empty one is the null string.
QString valueText(QStringView v)
{
    return v.isEmpty() ? QString() : v.toString();
}

} // namespace

// The file as a sequence of code-page characters: a double-byte character of
// the station's Chinese texts is one character, as the scanning rules count.
// Bytes that are not valid in the code page become U+FFFD. Beside it, what a
// scan would find, worked out once for all keys: where each section's keys
// begin, and for each such place the first value of every key after it.
//
// The text is kept as UTF-16; the scan's marks ("[", "]", "=", CR, LF) are
// never part of a surrogate pair, so only the two characters after a header
// are counted by code point.
struct SettingsReader::Decoded {
    // What the key scan from one place finds: each key's first value, and
    // how the scan meets the end of the file.
    struct Keys {
        QHash<QStringView, QStringView> first;
        QStringView tailKey;   // the text read after the last complete line, up to "=" or the end
        QStringView lastValue; // the last value the scan read, any key's
    };

    QString text;
    QHash<QStringView, qsizetype> sectionEnd; // the place just after each section name's first match
    QHash<qsizetype, Keys> keysFrom;

    explicit Decoded(const QByteArray &bytes)
    {
        text = DecodeGbk(bytes).text;
        replaceLoneSurrogates();
        indexSections();
    }

    void replaceLoneSurrogates()
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
    }

    // The place `count` characters after pos, or -1 when the text ends first.
    qsizetype advance(qsizetype pos, int count) const
    {
        for (; count > 0; --count) {
            if (pos >= text.size())
                return -1;
            pos += text.at(pos).isHighSurrogate() ? 2 : 1;
        }
        return pos;
    }

    // Phase 1 of a scan for "[section]": a "[" anywhere starts a name, which
    // may run over line ends, and every other character is a check of the
    // empty name. The first match of a name wins.
    void indexSections()
    {
        const qsizetype n = text.size();
        const QStringView all(text);
        bool emptyNameSeen = false;
        for (qsizetype pos = 0; pos < n;) {
            QStringView name;
            if (all[pos++] == u'[') {
                const qsizetype from = pos;
                while (pos < n && all[pos] != u']')
                    ++pos;
                name = all.mid(from, pos - from);
                if (pos < n)
                    ++pos; // the "]"
            }
            if (name.isEmpty()) {
                if (emptyNameSeen)
                    continue;
                emptyNameSeen = true;
            }
            if (!sectionEnd.contains(name))
                sectionEnd.insert(name, pos);
        }
    }

    // Phase 2 from `start`: keys are everything up to the next "=", line ends
    // included, so a header line or a blank line becomes the front of the key
    // after it; the value is the rest of the line, up to CR or CR LF (a lone LF
    // is an ordinary character). The scan does not stop at the next section.
    const Keys &keysAt(qsizetype start)
    {
        if (const auto it = keysFrom.constFind(start); it != keysFrom.cend())
            return *it;
        Keys keys;
        const QStringView all(text);
        const qsizetype n = all.size();
        qsizetype pos = start;
        for (;;) {
            const qsizetype keyFrom = pos;
            while (pos < n && all[pos] != u'=')
                ++pos;
            const QStringView key = all.mid(keyFrom, pos - keyFrom);
            if (pos < n)
                ++pos; // the "="
            if (pos >= n) {
                // No line left to read the value from.
                keys.tailKey = key;
                break;
            }
            const qsizetype valueFrom = pos;
            while (pos < n && all[pos] != u'\r')
                ++pos;
            const QStringView value = all.mid(valueFrom, pos - valueFrom);
            if (pos < n) {
                ++pos; // the CR, and an LF right after it
                if (pos < n && all[pos] == u'\n')
                    ++pos;
            }
            keys.lastValue = value;
            if (!keys.first.contains(key))
                keys.first.insert(key, value);
        }
        return *keysFrom.insert(start, std::move(keys));
    }
};

SettingsReader::SettingsReader(QString path, ReaderChannels &io) : path_(std::move(path)), io_(io) {}

SettingsReader::~SettingsReader() = default;

QString SettingsReader::read(const QString &section, const QString &key)
{
    if (!file_) {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            io_.setStatus(SettingsNodeNotFoundText());
            return QString();
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            io_.setStatus(SettingsNodeNotFoundText());
            return QString();
        }
        file_ = std::make_unique<Decoded>(bytes);
    }

    // A section that is never found leaves the key scan at the end of the file.
    // A found one is taken to be followed by its header's CR LF, whatever the
    // two characters are; a file that ends before them has no such section.
    qsizetype start = file_->text.size();
    if (const auto it = file_->sectionEnd.constFind(section); it != file_->sectionEnd.cend()) {
        start = file_->advance(*it, 2);
        if (start < 0) {
            io_.setStatus(SettingsNodeNotFoundText());
            return QString();
        }
    }

    const Decoded::Keys &keys = file_->keysAt(start);
    if (const auto it = keys.first.constFind(key); it != keys.first.cend())
        return valueText(*it);

    // The scan reached the end of the file without the key: the read of the
    // value's line fails, and the user decides. Abort gives up, Retry reads
    // again (still at the end), Ignore goes on with the next key, which at the
    // end is empty; a match then gives the last value read. Events run under
    // the question, so the copy is not trusted after it.
    QString tailKey = keys.tailKey.toString();
    const QString lastValue = valueText(keys.lastValue);
    file_.reset();
    for (;;) {
        const bool found = (tailKey == key);
        for (;;) {
            const MsgAnswer a = io_.askMissingField();
            if (a == MsgAnswer::Ignore)
                break;
            if (a != MsgAnswer::Retry)
                return QString(); // Abort, or the box closed otherwise
        }
        if (found)
            return lastValue;
        tailKey.clear();
    }
}

QString ReadSetting(const QString &path, const QString &section, const QString &key,
                    ReaderChannels &io)
{
    return SettingsReader(path, io).read(section, key);
}

MsgAnswer AskMissingField(MessageBoxes &boxes)
{
    return boxes.ask(QStringLiteral("在文件中没有找到所要查找的字段"), QStringLiteral("错误信息"),
                     MsgButtons::AbortRetryIgnore, MsgIcon::None);
}
