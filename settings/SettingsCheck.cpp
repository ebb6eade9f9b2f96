#include "settings/SettingsCheck.h"

#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool decodes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringDecoder decode("GB18030", QStringDecoder::Flag::Stateless);
    const QString text = decode(file.readAll());
    return !decode.hasError() && file.error() == QFileDevice::NoError;
}

} // namespace

bool IsSettingsFile(const QString &path)
{
    if (!decodes(path))
        return false;

    // A dry run of the load into a state of its own: the reader reports a
    // missing key or section by asking, and a bad number ends the load.
    PlayerState scratch;
    scratch.SettingsFile = path;
    bool missing = false;
    SettingsHooks quiet;
    quiet.reader.setStatus = [&missing](const QString &text) {
        if (text == SettingsNodeNotFoundText())
            missing = true;
    };
    quiet.reader.askMissingField = [&missing] {
        missing = true;
        return MsgAnswer::Abort;
    };
    quiet.today = [] { return QDate(); };
    quiet.loadSchedule = [&](qint16 count) { return LoadSchedule(scratch, count, quiet.reader); };
    return LoadSettings(scratch, quiet) && !missing;
}
