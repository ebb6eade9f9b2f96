/*
 * Holds a saved design as an ordered list of names and values and converts it to and from lines of
 * "key = value" text. Loading reads a file, splits it into lines and parses each value by its
 * form; saving runs the other way, and writes images as PNG files where needed. Lookup ignores
 * case and goes through one search, so a name has at most one entry. Values equal to their default
 * are left out on writing, so a reader must supply the same defaults.
 */
#include "controls/buttonex/PropertyBag.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <optional>

// Compares names without regard to case and returns -1 when there is none; "caption" and "Caption"
// are the same entry.
int PropertyBag::indexOf(const QString &name) const
{
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A missing name is not an error: the default comes back unchanged, in the caller's own type.
QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    const int i = indexOf(name);
    return i < 0 ? defaultValue : m_entries[i].second;
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    const int i = indexOf(name);
    // A value equal to its default also removes an older entry; otherwise the stale value would
    // come back on the next read.
    if (SameValue(value, defaultValue)) {
        if (i >= 0)
            m_entries.removeAt(i);
        return;
    }
    // An existing entry keeps its place and the spelling of its name; only the value changes.
    if (i >= 0)
        m_entries[i].second = value;
    else
        m_entries.append({name, value});
}

bool PropertyBag::contains(const QString &name) const
{
    return indexOf(name) >= 0;
}

QStringList PropertyBag::keys() const
{
    QStringList out;
    for (const auto &e : m_entries)
        out << e.first;
    return out;
}

namespace {

// Bool counts as a number here, so that a Boolean and an integer can be compared.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// True is -1, so it equals a stored -1 but not a stored 1.
qint64 numberOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    return v.toLongLong();
}

} // namespace

// Decides whether a value may be left out as the default. The order of the tests matters, since
// the plain comparison at the end serves only pairs that no earlier rule covers.
bool PropertyBag::SameValue(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // Pictures are equal only if both refer to the same object, or both are null; the same file
    // loaded twice gives two different pictures.
    if (a.canConvert<PictureRef>() && a.metaType() == QMetaType::fromType<PictureRef>())
        return b.metaType() == a.metaType() && a.value<PictureRef>() == b.value<PictureRef>();
    if (a.metaType() == QMetaType::fromType<FontRef>()) {
        if (b.metaType() != a.metaType())
            return false;
        const FontRef fa = a.value<FontRef>(), fb = b.value<FontRef>();
        // The first test covers a shared object and two nulls; the second compares the fields and
        // needs both to be non-null.
        return fa == fb || (fa && fb && *fa == *fb);
    }
    // The width of the integers does not matter: an int 1 equals a 64-bit 1.
    if (isNumber(a) && isNumber(b))
        return numberOf(a) == numberOf(b);
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return a.toString() == b.toString();
    return a == b;
}

// ---- text form ----------------------------------------------------------

namespace {

// One quoted string at text[pos] ("" inside stands for one quote); moves pos past it.
std::optional<QString> quoted(const QString &text, int &pos)
{
    if (pos >= text.size() || text[pos] != QLatin1Char('"'))
        return std::nullopt;
    QString out;
    for (int i = pos + 1; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('"')) {
            // A doubled quote adds one quote and goes on; a single one ends the string. The text
            // "a""b" in its outer quotes gives a"b.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            pos = i + 1;
            return out;
        }
        out += text[i];
    }
    // No closing quote was found; pos is left where it was.
    return std::nullopt;
}

// Reads decimal or hexadecimal whole numbers; anything else, a fraction included, gives no value.
std::optional<QVariant> number(const QString &t)
{
    static const QRegularExpression dec(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^(?:&[hH]|0[xX])([0-9A-Fa-f]{1,8})&?$"));
    if (dec.match(t).hasMatch()) {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        // Numbers that fit become int and larger ones stay 64-bit, so the converter that reads the
        // property can still refuse them. Digits beyond 64 bits fail above.
        if (v >= INT_MIN && v <= INT_MAX)
            return QVariant(int(v));
        return QVariant(v);
    }
    const auto m = hex.match(t);
    // Up to eight hex digits are taken as 32 bits and read as signed: &HFF0000 gives 16711680 and
    // &H8000000F gives -2147483633, the form in which colours are stored.
    if (m.hasMatch())
        return QVariant(qint32(m.captured(1).toUInt(nullptr, 16)));
    return std::nullopt;
}

// The arguments of "name( ... )": quoted strings or bare words, comma separated.
std::optional<QStringList> arguments(const QString &t, const QString &name, QList<bool> *wasQuoted)
{
    // No value means the text is not a well-formed call of this name; "name()" succeeds with an
    // empty list.
    if (!t.startsWith(name + QLatin1Char('('), Qt::CaseInsensitive) || !t.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const QString inner = t.mid(name.size() + 1, t.size() - name.size() - 2).trimmed();
    QStringList out;
    int pos = 0;
    while (pos < inner.size()) {
        while (pos < inner.size() && inner[pos].isSpace())
            ++pos;
        if (pos < inner.size() && inner[pos] == QLatin1Char('"')) {
            // Quoted arguments are read whole, so a comma inside quotes does not split them.
            auto s = quoted(inner, pos);
            if (!s)
                return std::nullopt;
            out << *s;
            wasQuoted->append(true);
        } else {
            // A bare word runs to the next comma and is trimmed; two commas in a row give an empty
            // argument.
            int end = inner.indexOf(QLatin1Char(','), pos);
            if (end < 0)
                end = inner.size();
            out << inner.mid(pos, end - pos).trimmed();
            wasQuoted->append(false);
            pos = end;
        }
        while (pos < inner.size() && inner[pos].isSpace())
            ++pos;
        if (pos < inner.size()) {
            // After a closing quote only spaces and a comma may follow.
            if (inner[pos] != QLatin1Char(','))
                return std::nullopt;
            ++pos;
        }
    }
    return out;
}

// Tries the forms from the most to the least specific. Quoted text comes first, so "True" in
// quotes stays a string while a bare True is a Boolean.
std::optional<QVariant> parseValue(const QString &t, const QString &baseFolder)
{
    if (t.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        auto s = quoted(t, pos);
        // The closing quote must be the last character; trailing text makes the value invalid.
        if (!s || pos != t.size())
            return std::nullopt;
        return QVariant(*s);
    }
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return QVariant(true);
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return QVariant(false);
    // Nothing is the null reference, while picture() below is an assigned picture without an
    // image; the two must stay distinct through a save and a load.
    if (t.compare(QLatin1String("Nothing"), Qt::CaseInsensitive) == 0)
        return QVariant::fromValue(PictureRef());
    if (auto n = number(t))
        return n;
    QList<bool> q;
    if (auto args = arguments(t, QStringLiteral("picture"), &q)) {
        if (args->isEmpty() || (args->size() == 1 && args->first().isEmpty()))
            return QVariant::fromValue(MakePicture());
        if (args->size() != 1)
            return std::nullopt;
        const QString file = args->first();
        // A relative name is taken from the design's folder. A file that cannot be read still
        // gives an assigned, empty picture, so the line is not counted as skipped.
        return QVariant::fromValue(LoadPicture(QDir(baseFolder).filePath(file)));
    }
    q.clear();
    if (auto args = arguments(t, QStringLiteral("font"), &q)) {
        if (args->size() < 1 || args->size() > 7)
            return std::nullopt;
        // Starts from the default font, so arguments left off the end keep their defaults: only
        // the name is required.
        StdFont f;
        f.name = args->at(0);
        bool ok = true;
        if (args->size() > 1)
            f.size = args->at(1).toDouble(&ok);
        const auto intArg = [&](int i, int fallback) {
            // Once one argument has failed, no later one is parsed; toInt would set the shared
            // flag back to true and hide the failure.
            if (i >= args->size() || !ok)
                return fallback;
            return args->at(i).toInt(&ok);
        };
        const auto boolArg = [&](int i) {
            if (i >= args->size() || !ok)
                return false;
            const QString a = args->at(i);
            if (a.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || a == QLatin1String("-1"))
                return true;
            // False and 0 are the only other spellings accepted; anything else marks the whole
            // font as invalid.
            ok = a.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || a == QLatin1String("0");
            return false;
        };
        f.weight = intArg(2, f.weight);
        f.charset = intArg(3, f.charset);
        f.italic = boolArg(4);
        f.underline = boolArg(5);
        f.strikethrough = boolArg(6);
        if (!ok)
            return std::nullopt;
        return QVariant::fromValue(MakeFont(f));
    }
    return std::nullopt;
}

// The inverse of quoted(): a"b is written with its inner quote doubled.
QString quote(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

// Lines that cannot be parsed are counted and passed over, so one bad line does not lose the rest
// of the design. Blank lines and lines starting with # or ; are not counted.
PropertyBag PropertyBag::fromText(const QString &text, const QString &baseFolder, int *skipped)
{
    PropertyBag bag;
    int bad = 0;
    // The two-character ending is tried first, so \r\n counts as one line break.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        // Only the first equals sign splits the line, so a value may contain more of them. A line
        // without one, or starting with one, is counted as bad.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
        const auto value = eq > 0 ? parseValue(line.mid(eq + 1).trimmed(), baseFolder) : std::nullopt;
        if (key.isEmpty() || !value) {
            ++bad;
            continue;
        }
        // Written as the store writes: a later line replaces an earlier one.
        const int i = bag.indexOf(key);
        if (i >= 0)
            bag.m_entries[i].second = *value;
        else
            bag.m_entries.append({key, *value});
    }
    if (skipped)
        *skipped = bad;
    return bag;
}

// Returns an empty bag if the file cannot be opened, which reads as a design made of defaults; *ok
// tells the two apart. Both pointers may be null. Picture names are resolved against the file's
// own folder.
PropertyBag PropertyBag::load(const QString &path, bool *ok, int *skipped)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened) {
        if (skipped)
            *skipped = 0;
        return PropertyBag();
    }
    // Bounded: a design is a few hundred bytes; a huge file is not a design.
    const QByteArray data = f.read(1 << 20);
    return fromText(QString::fromUtf8(data), QFileInfo(path).absolutePath(), skipped);
}

// Writes one line per entry, in stored order and in the forms parseValue reads back.
QString PropertyBag::toText(const QString &baseFolder, bool saveImages) const
{
    QString out;
    const QDir base(baseFolder);
    for (const auto &[key, v] : m_entries) {
        QString text;
        if (v.metaType() == QMetaType::fromType<PictureRef>()) {
            const PictureRef p = v.value<PictureRef>();
            if (!p) {
                text = QStringLiteral("Nothing");
            } else if (!p->hasImage()) {
                // A picture whose file could not be read also ends up here, and its file name is
                // not kept.
                text = QStringLiteral("picture()");
            } else if (!p->fileName.isEmpty() && QFileInfo(p->fileName).absolutePath() == base.absolutePath()) {
                // A picture loaded from the same folder is referred to by its bare file name, and
                // no new image is written.
                text = QStringLiteral("picture(%1)").arg(quote(QFileInfo(p->fileName).fileName()));
            } else {
                // Other pictures are named after their property, Picture giving picture.png. With
                // saveImages false the name is written but the file is not created.
                const QString name = key.toLower() + QStringLiteral(".png");
                if (saveImages)
                    p->image.save(base.filePath(name), "PNG");
                text = QStringLiteral("picture(%1)").arg(quote(name));
            }
        } else if (v.metaType() == QMetaType::fromType<FontRef>()) {
            const FontRef f = v.value<FontRef>();
            // A null font is written with the default font's settings, since the text form has no
            // null font.
            const StdFont d = f ? *f : StdFont();
            text = QStringLiteral("font(%1, %2, %3, %4, %5, %6, %7)")
                       .arg(quote(d.name)).arg(d.size).arg(d.weight).arg(d.charset)
                       .arg(d.italic ? QStringLiteral("True") : QStringLiteral("False"))
                       .arg(d.underline ? QStringLiteral("True") : QStringLiteral("False"))
                       .arg(d.strikethrough ? QStringLiteral("True") : QStringLiteral("False"));
        } else if (v.typeId() == QMetaType::Bool) {
            // Must come before the number case, which would accept a Boolean too.
            text = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        } else if (isNumber(v)) {
            text = QString::number(v.toLongLong());
        } else {
            text = quote(v.toString());
        }
        out += key + QStringLiteral(" = ") + text + QLatin1Char('\n');
    }
    return out;
}

bool PropertyBag::save(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the earlier design in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Building the text also writes the PNG files into the design's folder, before the design
    // itself is committed.
    f.write(toText(QFileInfo(path).absolutePath(), true).toUtf8());
    return f.commit();
}
