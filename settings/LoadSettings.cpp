/*
 * Reads the station's settings in a fixed order into the caller's StationSettings, and asks the
 * update question. KeyReader joins the reading of a key to its conversion and reports failure as
 * false, which ReadSettingsKeys passes straight up. Text values cannot fail; only the two
 * volume-section numbers, the notice date and the programme count can end the load.
 */
#include "settings/LoadSettings.h"

#include "settings/Conversions.h"

namespace {

// One key of the load: read it, and convert it where it is a number or a date.
class KeyReader {
public:
    explicit KeyReader(SettingsReader &reader) : reader_(reader) {}
    QString text(const char *section, const char *key) const
    {
        return reader_.read(QLatin1String(section), QLatin1String(key));
    }
    // Writes to the target only after a successful conversion, which is how a failed key keeps its
    // earlier value.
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
    SettingsReader &reader_;
};

} // namespace

const std::array<LoadKey, 10> &LoadSettingsKeys()
{
    // This list does not drive the reads: ReadSettingsKeys spells out the same keys itself, so a
    // key added, removed or moved here must be changed there too.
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

bool ReadSettingsKeys(SettingsReader &reader, StationSettings &station, QString &softDownUrl)
{
    // The keys of LoadSettingsKeys(), in its order.
    const KeyReader read(reader);
    station.FmStreamUrl = read.text("config", "mmstp");
    station.NetStreamUrl = read.text("config", "mmswl");
    station.GuidePageUrl = read.text("config", "url");
    // With "abc" here the load ends with the three texts above already replaced, while
    // InitialVolume and everything after it stay as they were.
    if (!read.int16("config", "inivol", station.InitialVolume))
        return false;
    if (!read.int16("config", "softvol", station.LatestVersion))
        return false;
    // Stored before the notice date is converted, so the caller may hold a new address even when
    // the result is false.
    softDownUrl = read.text("config", "softdownurl");
    station.NoticeText = read.text("config", "notice");
    station.NoticeUrl = read.text("config", "noticeurl");
    if (!read.date("config", "noticedate", station.NoticeDate))
        return false;
    return read.int16("nb", "num", station.ScheduleCount);
}

bool AskUpdate(MessageBoxes &boxes)
{
    // Cancel and any answer other than OK count as no.
    return boxes.ask(QStringLiteral("已检测到最新版本Lumo网络播放器,是否立刻下载?"), QStringLiteral("Lumo网络电台"),
                     MsgButtons::OKCancel, MsgIcon::None)
        == MsgAnswer::OK;
}
