// The settings reader on arbitrary bytes: both phases of the scan (the
// section, then the key) and the missing-field question, answered by bounded
// scripts. One reader answers a sequence of keys as a load does; each answer,
// each status text and each question must be exactly those of a fresh scan
// per key (ReferenceScanner), or the target stops with the difference.
#include "fuzz/FuzzInput.h"
#include "settings/ReadSetting.h"
#include "fuzz/ReferenceScanner.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>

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
    return 0;
}
