/*
 * Keeps a copy's ETag and Last-Modified in a hidden file beside it, tied to that copy by a first
 * line built from stat(). Writing puts this line ahead of the validators; reading builds it afresh
 * and returns nothing unless the two agree. WriteValidators must therefore run once the new copy
 * is in place, or the record describes the file before it.
 */
#include "platform/download/Validators.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <sys/stat.h>

namespace {

// Which copy a record belongs to: "copy SIZE MTIME_NS INODE".
QByteArray copyLine(const QString &target)
{
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const long long mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return "copy " + QByteArray::number(static_cast<long long>(st.st_size)) + ' ' + QByteArray::number(mtimeNs) + ' '
        + QByteArray::number(static_cast<qulonglong>(st.st_ino));
}

} // namespace

bool Validators::usable(const QByteArray &value)
{
    return !value.isEmpty() && value.size() <= MaxLength
        && std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

QString ValidatorsFile(const QString &target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".validators");
}

Validators ReadValidators(const QString &target)
{
    QFile file(ValidatorsFile(target));
    // The bound is 2048 bytes: two values of 512 with their names and line ends take 1045, which
    // leaves ample room for the copy line.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * Validators::MaxLength)
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QByteArray copy = copyLine(target);
    // A missing target gives an empty copy line, tested first because an empty record would
    // otherwise equal it.
    if (copy.isEmpty() || lines.value(0) != copy)
        return {};
    Validators v;
    for (const QByteArray &line : lines.mid(1)) {
        if (line.startsWith("etag "))
            v.etag = line.mid(5);
        else if (line.startsWith("last-modified "))
            v.lastModified = line.mid(14);
    }
    if (!Validators::usable(v.etag))
        v.etag.clear();
    if (!Validators::usable(v.lastModified))
        v.lastModified.clear();
    return v;
}

bool WriteValidators(const QString &target, const Validators &validators)
{
    const QString path = ValidatorsFile(target);
    Validators v = validators;
    if (!Validators::usable(v.etag))
        v.etag.clear();
    if (!Validators::usable(v.lastModified))
        v.lastModified.clear();
    const QByteArray copy = copyLine(target);
    // With nothing to record, a former record must go; having none already counts as success.
    if (v.isEmpty() || copy.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    QByteArray text = copy + '\n';
    if (!v.etag.isEmpty())
        text += "etag " + v.etag + '\n';
    if (!v.lastModified.isEmpty())
        text += "last-modified " + v.lastModified + '\n';
    // The record is replaced only by commit(): a failed write leaves the former one, whose copy
    // line does not match a replaced target.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    return file.commit();
}
