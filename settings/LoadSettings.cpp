#include "settings/LoadSettings.h"

#include "platform/desktop/AddressOpener.h"
#include "settings/Conversions.h"

namespace {

// One key of the load: read it and let store() convert and keep it. A false
// from store() is a conversion failure and ends the load.
class KeyReader {
public:
    KeyReader(const PlayerState &state, SettingsHooks &hooks) : reader_(state.SettingsFile, hooks) {}
    QString text(const char *section, const char *key) const
    {
        return reader_.read(QLatin1String(section), QLatin1String(key));
    }
    bool int16(const char *section, const char *key, qint16 &into) const
    {
        const auto v = ToInt16(text(section, key));
        if (v)
            into = *v;
        return v.has_value();
    }
    bool date(const char *section, const char *key, QDateTime &into) const
    {
        const auto v = ToDate(text(section, key));
        if (v)
            into = *v;
        return v.has_value();
    }

private:
    mutable SettingsReader reader_; // the file decoded once for the whole load
};

} // namespace

const std::array<LoadKey, 10> &LoadSettingsKeys()
{
    static const std::array<LoadKey, 10> keys{{
        {QStringLiteral("config"), QStringLiteral("mmstp")},
        {QStringLiteral("config"), QStringLiteral("mmswl")},
        {QStringLiteral("config"), QStringLiteral("url")},
        {QStringLiteral("config"), QStringLiteral("inivol")},
        {QStringLiteral("config"), QStringLiteral("softvol")},
        {QStringLiteral("config"), QStringLiteral("softdownurl")},
        {QStringLiteral("config"), QStringLiteral("notice")},
        {QStringLiteral("config"), QStringLiteral("noticeurl")},
        {QStringLiteral("config"), QStringLiteral("noticedate")},
        {QStringLiteral("nb"), QStringLiteral("num")},
    }};
    return keys;
}

bool LoadSettings(PlayerState &state, SettingsHooks &hooks)
{
    // The keys of LoadSettingsKeys(), in its order.
    const KeyReader read(state, hooks);

    state.FmStreamUrl = read.text("config", "mmstp");
    state.NetStreamUrl = read.text("config", "mmswl");
    state.GuidePageUrl = read.text("config", "url");
    if (!read.int16("config", "inivol", state.InitialVolume))
        return false;
    if (!read.int16("config", "softvol", state.LatestVersion))
        return false;
    const QString softDownUrl = read.text("config", "softdownurl");
    state.NoticeText = read.text("config", "notice");
    state.NoticeUrl = read.text("config", "noticeurl");
    if (!read.date("config", "noticedate", state.NoticeDate))
        return false;
    if (!read.int16("nb", "num", state.ScheduleCount))
        return false;

    // Every load goes back to the net radio, whichever channel was chosen.
    state.CurrentStreamUrl = state.NetStreamUrl;

    // No memory of an earlier offer: every load that finds a newer version asks.
    if (state.LatestVersion > state.CurrentVersion && hooks.askUpdate()) {
        // The address comes from the server: only a web address is handed on.
        if (isWebAddress(softDownUrl))
            hooks.openAddress(softDownUrl);
    }

    // The notice of the day, once per text and only on its date. A date with a
    // time of day never equals today's date.
    const QDate today = hooks.today();
    if (state.LastNoticeText != state.NoticeText && state.NoticeDate == QDateTime(today, QTime(0, 0))) {
        // Set before the window shows: showing it may let other events run.
        state.NoticeShowing = true;
        state.PopupAction = state.NoticeUrl;
        state.LastNoticeText = state.NoticeText;
        hooks.showNotice(state.NoticeText);
    }

    return hooks.loadSchedule(state.ScheduleCount);
}

bool AskUpdate(MessageBoxes &boxes)
{
    return boxes.ask(QStringLiteral("已检测到最新版本Lumo网络播放器,是否立刻下载?"), QStringLiteral("Lumo网络电台"),
                     MsgButtons::OKCancel, MsgIcon::None)
        == MsgAnswer::OK;
}
