// The settings reader on arbitrary bytes: both phases of the scan (the
// section, then the key) and the missing-field question, answered by bounded
// scripts. One reader answers a sequence of keys as a load does; each answer,
// each status text and each question must be exactly those of a fresh scan
// per key (ReferenceScanner), or the target stops with the difference. And
// the check of a downloaded file must take a file whose text decodes exactly
// when a fresh scan finds every key the load reads without a status text or
// a question.
#include "fuzz/FuzzInput.h"
#include "settings/ReadSetting.h"
#include "fuzz/ReferenceScanner.h"
#include "platform/text/Gbk.h"
#include "settings/Conversions.h"
#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"
#include "settings/SettingsCheck.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace {

struct Outcome {
    QStringList values;
    QStringList statuses;
    int asked = 0;
    bool operator==(const Outcome &) const = default;
};

// Keys the loader reads, and names taken from the input itself so that the
// scan's matching paths are reached without the fuzzer guessing them.
QList<QPair<QString, QString>> lookups(const uint8_t *data, size_t size)
{
    QList<QPair<QString, QString>> out = {
        {"config", "mmstp"}, {"config", "url"},    {"nb", "num"},        {"config", "mmstp"},
        {"nb", "n1name"},    {"nb", "n1week"},     {"config", "notice"}, {"", ""},
        {"config", ""},      {"", "url"},
    };
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype open = bytes.indexOf('['), close = bytes.indexOf(']', open + 1);
    const qsizetype eq = bytes.indexOf('=');
    const QString section = open >= 0 && close > open ? QString::fromLatin1(bytes.mid(open + 1, close - open - 1)) : QString();
    const qsizetype lineStart = eq > 0 ? bytes.lastIndexOf('\n', eq) + 1 : 0;
    const QString key = eq > 0 ? QString::fromLatin1(bytes.mid(lineStart, eq - lineStart)) : QString();
    using Lookup = QPair<QString, QString>;
    out << Lookup{section, key} << Lookup{section, QStringLiteral("x")} << Lookup{QStringLiteral("config"), key}
        << Lookup{section, key};
    return out;
}

template <typename Read>
Outcome run(const QList<MsgAnswer> &answers, const QList<QPair<QString, QString>> &keys, Read read)
{
    Outcome o;
    fuzz::AnswerScript script(answers);
    struct : ReaderChannels {
        Outcome *o;
        fuzz::AnswerScript *script;
        void setStatus(const QString &s) override { o->statuses << s; }
        MsgAnswer askMissingField() override { return script->next(); }
    } io;
    io.o = &o;
    io.script = &script;
    read(io, keys, o.values);
    o.asked = script.asked();
    return o;
}

// Whether fresh scans find every key a load of the file reads, each without
// a status text or a question; no answer for a table too long to scan
// afresh five times a programme.
std::optional<bool> everyKeyFound(const QString &path)
{
    struct : ReaderChannels {
        bool missing = false;
        void setStatus(const QString &) override { missing = true; }
        MsgAnswer askMissingField() override
        {
            missing = true;
            return MsgAnswer::Abort;
        }
    } io;
    for (const LoadKey &key : LoadSettingsKeys())
        ReferenceReadSetting(path, key.section, key.key, io);
    const qint16 count = ToInt16(ReferenceReadSetting(path, ScheduleSection(), QStringLiteral("num"), io)).value_or(0);
    if (count > 64)
        return std::nullopt;
    for (int i = 1; i <= count && !io.missing; ++i)
        for (const char *suffix : ProgrammeKeySuffixes())
            ReferenceReadSetting(path, ScheduleSection(), ProgrammeKey(i, suffix), io);
    return !io.missing;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::asFile(data, size);
    const auto keys = lookups(data, size);
    const QList<QList<MsgAnswer>> scripts = {
        {MsgAnswer::Abort},
        {MsgAnswer::Retry, MsgAnswer::Ignore, MsgAnswer::Ignore},
        fuzz::scriptFromTail(data, size, 6),
    };
    for (const auto &answers : scripts) {
        const Outcome now = run(answers, keys, [&](ReaderChannels &io, const auto &ks, QStringList &values) {
            SettingsReader reader(path, io);
            for (const auto &[section, key] : ks)
                values << reader.read(section, key);
        });
        const Outcome before = run(answers, keys, [&](ReaderChannels &io, const auto &ks, QStringList &values) {
            for (const auto &[section, key] : ks)
                values << ReferenceReadSetting(path, section, key, io);
        });
        if (!(now == before)) {
            fprintf(stderr, "reader and fresh scans differ: asked %d/%d, statuses %lld/%lld\n", now.asked,
                    before.asked, qlonglong(now.statuses.size()), qlonglong(before.statuses.size()));
            for (qsizetype i = 0; i < now.values.size() && i < before.values.size(); ++i)
                if (now.values[i] != before.values[i])
                    fprintf(stderr, "  key %lld [%s]%s: \"%s\" / \"%s\"\n", qlonglong(i), qPrintable(keys[i].first),
                            qPrintable(keys[i].second), qPrintable(now.values[i]), qPrintable(before.values[i]));
            abort();
        }
    }

    // Text that decodes as GB18030 throughout: the code page's one byte more
    // is left to the tests.
    if (!DecodeGbk(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size))).invalid) {
        const std::optional<bool> found = everyKeyFound(path);
        if (found && *found != IsSettingsFile(path)) {
            fprintf(stderr, "the check says %d, fresh scans %d\n", int(!*found), int(*found));
            abort();
        }
    }
    return 0;
}
