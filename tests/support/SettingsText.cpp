/*
 * Keeps the file as an ordered list of lines; the chained calls edit that list, and bytes() turns
 * it into text at the end. Each edit finds its place by key through indexOf(), so the order of
 * calls matters: a line must exist before it is changed, and withProgrammes() throws away what
 * stands after num.
 */
#include "tests/support/SettingsText.h"

#include <QFile>
#include <QStringEncoder>

namespace testsupport {

QByteArray gbkBytes(const QString &text)
{
    // GB18030 extends GBK and gives the same bytes for the characters GBK has.
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QList<QByteArray> SettingsText::configKeys()
{
    // The same keys in the same order as in the constructor below; a new key has to go into both.
    return {"mmstp", "mmswl", "url", "inivol", "softvol", "softdownurl", "notice", "noticeurl", "noticedate"};
}

SettingsText::SettingsText()
{
    lines_ = {
        {"[config]", {}, false},
        {"mmstp", "mms://stream.example.com/fm"},
        {"mmswl", "mms://stream.example.com/net"},
        {"url", "http://guide.example.com/index.htm"},
        {"inivol", "50"},
        {"softvol", "1"},
        {"softdownurl", "http://download.example.com/player-setup.exe"},
        {"notice", gbkBytes(QStringLiteral("今晚八点特别节目"))},
        {"noticeurl", "http://guide.example.com/notice.htm"},
        {"noticedate", "2008-01-05"},
        {"[nb]", {}, false},
        {"num", "0"},
    };
}

SettingsText &SettingsText::withProgrammes(int n, Names names)
{
    // The table is everything after num.
    const qsizetype num = indexOf("num");
    // Drops an earlier table along with any raw line added after num, so programme keys are
    // changed after this call. It needs the num line: without("num") before it ends the run.
    lines_.resize(num + 1);
    lines_[num].value = QByteArray::number(n);
    lines_.reserve(num + 1 + qsizetype(n) * 5);
    const QByteArray name = gbkBytes(QStringLiteral("节目")), presenter = gbkBytes(QStringLiteral("主持人"));
    for (int i = 1; i <= n; ++i) {
        const QByteArray number = QByteArray::number(i);
        const QByteArray prefix = 'n' + number;
        // Programme 1 gets (1 + 7) % 24 = 8, written "08"; programme 17 gets 24 % 24 = 0, written
        // "00", so the hours wrap at midnight.
        const QByteArray hour = QByteArray::number((i + 7) % 24).rightJustified(2, '0');
        if (names == Names::With) {
            lines_.append({prefix + "name", name + number});
            lines_.append({prefix + "nj", presenter + number});
        }
        lines_.append({prefix + "starttime", hour + ":00:00"});
        lines_.append({prefix + "endtime", hour + ":30:00"});
        // Programme 6 gets 6, programme 7 gets 0, programme 8 gets 1 again.
        lines_.append({prefix + "week", QByteArray::number(i % 7)});
    }
    return *this;
}

SettingsText &SettingsText::with(const QByteArray &key, const QString &value)
{
    return withBytes(key, gbkBytes(value));
}

SettingsText &SettingsText::withBytes(const QByteArray &key, const QByteArray &value)
{
    lines_[indexOf(key)].value = value;
    return *this;
}

SettingsText &SettingsText::without(const QByteArray &key)
{
    lines_.removeAt(indexOf(key));
    return *this;
}

SettingsText &SettingsText::withLineAfter(const QByteArray &after, const QByteArray &line)
{
    // The whole line is stored as the key, so a raw "url=x" is not found by with("url", ...),
    // which still changes the real url line.
    lines_.insert(indexOf(after) + 1, {line, {}, false});
    return *this;
}

qsizetype SettingsText::indexOf(const QByteArray &key) const
{
    // The first match wins. An unknown key aborts in qFatal(), so callers use the index unchecked.
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (lines_[i].key == key)
            return i;
    qFatal("SettingsText: the file has no line \"%s\"", key.constData());
}

QByteArray SettingsText::bytes() const
{
    QByteArray out;
    for (const Line &line : lines_) {
        out += line.key;
        // A setting with an empty value still gets its "=", while a header or raw line never does.
        if (line.setting)
            out += '=' + line.value;
        out += "\r\n";
    }
    return out;
}

bool SettingsText::writeTo(const QString &path) const
{
    const QByteArray out = bytes();
    QFile f(path);
    // flush() pushes out the buffered bytes, so an error in writing them shows in the result.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size() && f.flush();
}

QByteArray quietSettings()
{
    // The chain works on a temporary that lives until the end of the statement; bytes() returns
    // its own copy. The volume keys and the notice's text keep their defaults.
    return SettingsText()
        .with("mmstp", "http://127.0.0.1:9/fm.mp3")
        .with("mmswl", "http://127.0.0.1:9/net.mp3")
        .with("url", "http://127.0.0.1:9/guide.html")
        .with("softdownurl", "http://127.0.0.1:9/setup.html")
        .with("noticeurl", "http://127.0.0.1:9/notice.html")
        .with("noticedate", "2000-01-01")
        .bytes();
}

} // namespace testsupport
