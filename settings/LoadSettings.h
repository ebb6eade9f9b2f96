#pragma once
// The settings load: reads the keys of the local settings copy into
// PlayerState, makes the net-radio stream current, offers a newer version and
// shows the notice of the day. Windows and boxes are reached through hooks.
#include "platform/desktop/MessageBox.h"
#include "core/PlayerState.h"
#include "settings/ReadSetting.h"

#include <QDate>
#include <array>

// The keys a load reads before the programme table, in its order.
struct LoadKey {
    QString section;
    QString key;
};
const std::array<LoadKey, 10> &LoadSettingsKeys();

// What a load shows and asks on the windows, and the programme table's part of
// it; the main window implements it.
class SettingsHooks : public ReaderChannels {
public:
    virtual bool askUpdate() = 0;                         // modal OK/Cancel update question; true on OK
    virtual void openAddress(const QString &address) = 0; // opens the softdownurl (web addresses only)
    virtual void showNotice(const QString &text) = 0;     // load msgForm if needed, Label1 = text, show it
    virtual QDate today() const = 0;                      // the system date
    virtual bool loadSchedule(qint16 count) = 0;          // LoadSchedule; false = a conversion failure
};

// Runs the load; false when a conversion failure ended it early (the keys read
// before it keep their new values, everything after keeps its old one). The
// caller carries on either way.
bool LoadSettings(PlayerState &state, SettingsHooks &hooks);

// The update question through MessageBoxes: text "已检测到最新版本Lumo网络播放器,是否立刻下载?",
// title "Lumo网络电台", OK/Cancel, no icon; true on OK.
bool AskUpdate(MessageBoxes &boxes);
