#pragma once
// Settings loads with no one at the windows.
#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"

#include <QStringList>

// No status shown, every question given up on (the box's default answer), no
// update taken, no notice and no programme table.
struct QuietLoad final : SettingsHooks {
    void setStatus(const QString &) override {}
    MsgAnswer askMissingField() override { return MsgAnswer::Abort; }
    bool askUpdate() override { return false; }
    void openAddress(const QString &) override {}
    void showNotice(const QString &) override {}
    QDate today() const override { return QDate::currentDate(); }
    bool loadSchedule(qint16) override { return true; }
};

// The whole load, the programme table read as the program reads it: status
// texts noted, every question counted and given up on, no update taken, no
// notice, and today a fixed day (2026-12-14).
struct TableLoad final : SettingsHooks {
    explicit TableLoad(PlayerState &s) : state(s) {}
    PlayerState &state;
    int asked = 0;
    QStringList statuses;

    void setStatus(const QString &text) override { statuses << text; }
    MsgAnswer askMissingField() override
    {
        ++asked;
        return MsgAnswer::Abort;
    }
    bool askUpdate() override { return false; }
    void openAddress(const QString &) override {}
    void showNotice(const QString &) override {}
    QDate today() const override { return QDate(2026, 12, 14); }
    bool loadSchedule(qint16 count) override { return LoadSchedule(state, count, *this); }
};
