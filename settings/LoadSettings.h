#pragma once
// The settings load: reads the keys of the local settings copy into
// PlayerState, makes the net-radio stream current, offers a newer version and
// shows the notice of the day. Windows and boxes are reached through hooks.
#include "platform/MessageBox.h"
#include "core/PlayerState.h"
#include "settings/ReadSetting.h"

#include <QDate>
#include <functional>

class AddressOpener;

struct SettingsHooks {
    ReaderChannels reader;
    std::function<bool()> askUpdate;                       // modal OK/Cancel update question; true on OK
    std::function<void(const QString &)> openAddress;       // opens the softdownurl (web addresses only)
    std::function<void(const QString &text)> showNotice;    // load msgForm if needed, Label1 = text, show it
    std::function<QDate()> today;                           // the system date
    std::function<bool(qint16 count)> loadSchedule;         // LoadSchedule; false = a conversion failure; may be empty
};

// Runs the load; false when a conversion failure ended it early (the keys read
// before it keep their new values, everything after keeps its old one). The
// caller carries on either way.
bool LoadSettings(PlayerState &state, const SettingsHooks &hooks);

// Update question through MessageBoxes: text "已检测到最新版本Lumo网络播放器,是否立刻下载?",
// title "Lumo网络电台", OK/Cancel, no icon.
std::function<bool()> MakeUpdateQuestion(MessageBoxes &boxes);

// Opens an address from the settings through the desktop, web addresses only.
std::function<void(const QString &)> MakeDownloadedAddressOpener(AddressOpener &opener);
