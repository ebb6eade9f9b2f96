#pragma once
// The reading part of a settings load: the ten keys of the local settings
// copy, in the server's order, each converted and stored as it is read. No
// window and no shared state: it reads into the value it is given, on any
// thread. The whole load, with the update offer, the notice of the day and
// the programme table, is SettingsLoad.
#include "core/PlayerState.h"
#include "platform/desktop/MessageBox.h"
#include "settings/ReadSetting.h"

#include <array>

// The keys a load reads before the programme table, in its order.
struct LoadKey {
    QString section;
    QString key;
};
const std::array<LoadKey, 10> &LoadSettingsKeys();

// Steps 1 to 10 of a load: mmstp, mmswl, url, inivol, softvol, softdownurl,
// notice, noticeurl, noticedate and num into `station` (softdownurl, which
// lives for one load only, into softDownUrl). False at the first value that
// does not convert: the keys before it keep their new values, it and the rest
// keep what they had, and the load ends there.
bool ReadSettingsKeys(SettingsReader &reader, StationSettings &station, QString &softDownUrl);

// The update question through MessageBoxes: text "已检测到最新版本Lumo网络播放器,是否立刻下载?",
// title "Lumo网络电台", OK/Cancel, no icon; true on OK.
bool AskUpdate(MessageBoxes &boxes);
