#pragma once
// A settings load with no one at the windows: no status shown, every question
// given up on (the box's default answer), no update taken, no notice and no
// programme table.
#include "settings/LoadSettings.h"

struct QuietLoad final : SettingsHooks {
    void setStatus(const QString &) override {}
    MsgAnswer askMissingField() override { return MsgAnswer::Abort; }
    bool askUpdate() override { return false; }
    void openAddress(const QString &) override {}
    void showNotice(const QString &) override {}
    QDate today() const override { return QDate::currentDate(); }
    bool loadSchedule(qint16) override { return true; }
};
