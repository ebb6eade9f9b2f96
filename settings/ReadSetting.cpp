#include "settings/ReadSetting.h"

#include "platform/text/Gbk.h"

#include <QFile>
#include <QHash>

namespace {

// A value as the scan gives it: an empty one is the null string.
QString valueText(QStringView v)
{
    return v.isEmpty() ? QString() : v.toString();
}

// Long work looks at its stop flag this often (characters or lines).
constexpr qsizetype PollEvery = 4096;
// The bytes are decoded a slice at a time, so that a stop is seen between slices.
constexpr qsizetype DecodeSlice = 64 * 1024;

bool stopSet(const std::atomic<bool> *stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Whether bytes that did not all decode as GB18030 are text in code page 936
// all the same: that code page has one character more, the euro sign as the
// byte 0x80 standing alone. 0x80 is neither a lead byte nor a digit, and is a
// trail byte as 0x40 is, so putting 0x40 in its place changes no character's
// extent; the only sequence it makes valid is the lone 0x80.
bool textInCodePage(QByteArrayView bytes)
{
    if (!bytes.contains('\x80'))
        return false;
    QByteArray swapped = bytes.toByteArray();
    swapped.replace('\x80', '\x40');
    return !DecodeGbk(swapped).invalid;
}

} // namespace

// What the key scan from one place finds.
struct SettingsCopy::Keys {
    QHash<QStringView, QStringView> first; // each key's first value
    QStringView tailKey;   // the text read after the last complete line, up to "=" or the end
    QStringView lastValue; // the last value the scan read, any key's
};

// The file as a sequence of code-page characters: a double-byte character of
// the station's Chinese texts is one character, as the scanning rules count.
// Bytes that are not valid in the code page become U+FFFD. Beside it, where
// each section's keys begin and the key scans from there, each worked out once.
//
// The text is kept as UTF-16; the scan's marks ("[", "]", "=", CR, LF) are
// never part of a surrogate pair, so only the two characters after a header
// and the characters that check the empty name are counted by code point
// (after the decode every high surrogate has its low one).
struct SettingsCopy::Text {
    const std::atomic<bool> *stop = nullptr;
    bool stopped = false;
    QString text;
    QHash<QStringView, qsizetype> sectionEnd; // the place just after each section name's first match
    QHash<qsizetype, Keys> keysFrom;

    bool poll()
    {
        stopped = stopped || stopSet(stop);
        return stopped;
    }

    // Decodes a slice at a time, each ending just after an LF byte: an LF is
    // never part of a longer character, nor does a broken one run over it, so
    // the slices decode exactly as the whole would. False when stopped.
    bool decode(QByteArrayView bytes, bool &inCodePage)
    {
        inCodePage = true;
        for (qsizetype from = 0; from < bytes.size();) {
            if (poll())
                return false;
            qsizetype to = bytes.size();
            if (to - from > DecodeSlice) {
                const qsizetype lf = bytes.sliced(from + DecodeSlice).indexOf('\n');
                if (lf >= 0)
                    to = from + DecodeSlice + lf + 1;
            }
            const QByteArrayView slice = bytes.sliced(from, to - from);
            GbkText part = DecodeGbk(slice);
            if (text.isEmpty())
                text = std::move(part.text);
            else
                text += part.text;
            if (part.invalid && inCodePage)
                inCodePage = textInCodePage(slice);
            from = to;
        }
        replaceLoneSurrogates();
        return !poll();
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
        qsizetype nextPoll = PollEvery;
        for (qsizetype pos = 0; pos < n;) {
            if (pos >= nextPoll) {
                if (poll())
                    return;
                nextPoll = pos + PollEvery;
            }
            QStringView name;
            // A character beyond the BMP (a four-byte one) is one character
            // too: the empty name's place after it lies after both halves.
            const QChar c = all[pos];
            pos += c.isHighSurrogate() ? 2 : 1;
            if (c == u'[') {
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
    // Null when stopped.
    const Keys *keysAt(qsizetype start)
    {
        if (const auto it = keysFrom.constFind(start); it != keysFrom.cend())
            return &*it;
        Keys keys;
        const QStringView all(text);
        const qsizetype n = all.size();
        qsizetype pos = start;
        for (qsizetype lines = 1;; ++lines) {
            if (lines % PollEvery == 0 && poll())
                return nullptr;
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
        return &*keysFrom.insert(start, std::move(keys));
    }
};

SettingsCopy::SettingsCopy(const QString &path, const std::atomic<bool> *stop) : path_(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    file.close();
    readable_ = true;
    text_ = std::make_unique<Text>();
    text_->stop = stop;
    if (text_->decode(bytes, inCodePage_))
        text_->indexSections();
}

SettingsCopy::~SettingsCopy() = default;

bool SettingsCopy::stopped() const
{
    return text_ && text_->stopped;
}

// The keys a scan from the section's header finds. A section that is never
// found leaves the key scan at the end of the file. A found one is taken to be
// followed by its header's CR LF, whatever the two characters are; a file that
// ends before them has no such section.
const SettingsCopy::Keys *SettingsCopy::keysOf(const QString &section, SettingMissing &missing)
{
    missing = SettingMissing::File;
    if (!readable_ || text_->stopped)
        return nullptr;
    qsizetype start = text_->text.size();
    missing = SettingMissing::Section;
    if (const auto it = text_->sectionEnd.constFind(section); it != text_->sectionEnd.cend()) {
        start = text_->advance(*it, 2);
        if (start < 0) {
            missing = SettingMissing::Header;
            return nullptr;
        }
        missing = SettingMissing::Key;
    }
    const Keys *keys = text_->keysAt(start);
    if (!keys)
        missing = SettingMissing::File; // stopped
    return keys;
}

SettingLookup SettingsCopy::find(const QString &section, const QString &key)
{
    SettingMissing missing;
    const Keys *keys = keysOf(section, missing);
    if (!keys)
        return {QString(), missing};
    if (const auto it = keys->first.constFind(key); it != keys->first.cend())
        return {valueText(*it), SettingMissing::Nothing};
    return {QString(), missing};
}

SettingsCopy::ScanEnd SettingsCopy::scanEnd(const QString &section)
{
    SettingMissing missing;
    const Keys *keys = keysOf(section, missing);
    if (!keys)
        return {};
    return {keys->tailKey.toString(), valueText(keys->lastValue)};
}

namespace {

// The copy the readers alive on this thread share (see SettingsReader).
thread_local std::weak_ptr<SettingsCopy> sharedCopy;

} // namespace

SettingsReader::SettingsReader(QString path, ReaderChannels &io) : path_(std::move(path)), io_(io)
{
    if (auto alive = sharedCopy.lock(); alive && alive->path() == path_)
        copy_ = std::move(alive);
}

SettingsReader::SettingsReader(std::shared_ptr<SettingsCopy> copy, ReaderChannels &io)
    : path_(copy->path()), io_(io), copy_(std::move(copy))
{
    sharedCopy = copy_;
}

SettingsReader::~SettingsReader() = default;

SettingLookup SettingsReader::lookup(const QString &section, const QString &key)
{
    if (!copy_) {
        copy_ = std::make_shared<SettingsCopy>(path_);
        sharedCopy = copy_;
    }
    SettingLookup found = copy_->find(section, key);
    switch (found.missing) {
    case SettingMissing::Nothing:
        return found;
    case SettingMissing::File:
    case SettingMissing::Header:
        io_.setStatus(SettingsNodeNotFoundText());
        return found;
    case SettingMissing::Section:
    case SettingMissing::Key:
        break;
    }

    // The scan reached the end of the file without the key: the read of the
    // value's line fails, and the user decides. Abort gives up, Retry reads
    // again (still at the end), Ignore goes on with the next key, which at the
    // end is empty; a match then gives the last value read.
    const SettingsCopy::ScanEnd end = copy_->scanEnd(section);
    QString tailKey = end.key;
    for (;;) {
        const bool matches = (tailKey == key);
        for (;;) {
            const MsgAnswer a = io_.askMissingField();
            if (a == MsgAnswer::Ignore)
                break;
            if (a != MsgAnswer::Retry)
                return found; // Abort, or the box closed otherwise
        }
        if (matches) {
            found.value = end.lastValue;
            return found;
        }
        tailKey.clear();
    }
}

QString ReadSetting(const QString &path, const QString &section, const QString &key,
                    ReaderChannels &io)
{
    return SettingsReader(path, io).read(section, key);
}
