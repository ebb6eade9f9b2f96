#pragma once
// The settings path with no one at the windows: the status texts, the guide
// pane's addresses and the notices of the day offered are noted; every
// question is given up on (the box's escape answer: Abort, and no update);
// the opener only records; today is a fixed day (2026-12-14).
#include "settings/RemoteSettings.h"
#include "settings/SettingsLoad.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QStringList>

struct QuietWindow final : SettingsView, NoticeOfTheDay {
    QStringList statuses;
    QStringList guides;
    QStringList notices; // the texts offered, whether or not shown
    void setStatus(const QString &text) override { statuses << text; }
    void navigateGuide(const QString &GuidePageUrl) override { guides << GuidePageUrl; }
    void offer(const QString &NoticeText, const QString &, const QDateTime &, const QDate &) override
    {
        notices << NoticeText;
    }
};

struct QuietLoad {
    QuietWindow window;
    ScriptedMessageBoxes boxes;
    RecordingOpener opener;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 30))};

    LoadServices services() { return {window, boxes, opener, clock, window}; }
    SettingsServices services(Downloader &downloader) { return {downloader, boxes, opener, clock}; }
    // The missing-field questions asked so far.
    int asked() const
    {
        return int(std::count_if(boxes.asked.cbegin(), boxes.asked.cend(),
                                 [](const auto &a) { return a.buttons == MsgButtons::AbortRetryIgnore; }));
    }
};
