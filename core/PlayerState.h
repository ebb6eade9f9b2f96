#pragma once
// The program-wide variables every window reads and writes: the settings the
// station's server published, the notice and programme state, and the title of
// what is playing. One instance lives from start to exit.
#include <QDateTime>
#include <QString>
#include <QVector>

// The date value a settings field holds before anything was read: midnight of
// day zero, which also stands for "a time of day on no particular date".
inline QDateTime ZeroDate() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

// One programme of the weekly table.
struct ScheduleEntry {
    qint16 Week = 0;                  // 0 Sunday .. 6 Saturday
    QDateTime StartTime = ZeroDate(); // only the time of day counts
    QDateTime EndTime = ZeroDate();
    QString ProgrammeName;
    QString Presenter;
};

struct PlayerState {
    QString SettingsUrl;
    QString SettingsFile;
    double CurrentVersion = 0.0;
    QString FmStreamUrl;
    QString NetStreamUrl;
    QString CurrentStreamUrl;
    QString GuidePageUrl;
    qint16 InitialVolume = 0;
    qint16 LatestVersion = 0;
    QString NoticeText;
    QString NoticeUrl;
    QDateTime NoticeDate = ZeroDate();
    QString LastNoticeText;
    bool NoticeShowing = false;
    qint16 ScheduleCount = 0;
    QVector<ScheduleEntry> Schedule; // programme i is Schedule[i - 1]
    qint16 LastScheduleIndex = 0;
    QString PopupAction;
    QString MediaTitle;
};
