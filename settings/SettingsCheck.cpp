#include "settings/SettingsCheck.h"

#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"
#include "platform/Gbk.h"

#include <QFile>

namespace {

bool decodes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return file.error() == QFileDevice::NoError && !DecodeGbk(bytes).invalid;
}

// A load with no one to show anything to: it notes whether a key or section
// was missing and gives up on it, as Abort would.
class DryRun final : public SettingsHooks {
public:
    explicit DryRun(PlayerState &state) : state_(state) {}
    bool missing = false;

    void setStatus(const QString &text) override
    {
        if (text == SettingsNodeNotFoundText())
            missing = true;
    }
    MsgAnswer askMissingField() override
    {
        missing = true;
        return MsgAnswer::Abort;
    }
    bool askUpdate() override { return false; }
    void openAddress(const QString &) override {}
    void showNotice(const QString &) override {}
    QDate today() const override { return QDate(); }
    bool loadSchedule(qint16 count) override { return LoadSchedule(state_, count, *this); }

private:
    PlayerState &state_;
};

} // namespace

bool IsSettingsFile(const QString &path)
{
    if (!decodes(path))
        return false;

    // A dry run of the load into a state of its own: the reader reports a
    // missing key or section by asking, and a bad number ends the load.
    PlayerState scratch;
    scratch.SettingsFile = path;
    DryRun quiet(scratch);
    return LoadSettings(scratch, quiet) && !quiet.missing;
}
