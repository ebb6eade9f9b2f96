#pragma once
// The program-wide state (PlayerState). Each piece lives with its owner, the
// only code that writes it; everyone else reads it through const access or
// takes the value an event carries:
//
//   SettingsUrl, SettingsFile, CurrentVersion,   RemoteSettings (settings/): the first three fixed
//   SettingsReady                                when it is made, SettingsReady by each fetch
//   FmStreamUrl .. ScheduleCount, Schedule       RemoteSettings: the station's settings as its
//                                                loads left them (StationSettings, below)
//   CurrentStreamUrl, MediaTitle                 PlaybackController (playback/)
//   NoticeShowing, LastNoticeText,               NoticeBoard (schedule/)
//   LastScheduleIndex, PopupAction
//
// Here, at the bottom of the layers, are the plain values those owners keep
// and hand on.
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

// The settings the station's server published, as loads read them: the keys
// of section config, the programme count and the weekly table. Each load makes
// the next value from the last one: a load that ends early leaves the keys it
// did not reach as they were.
struct StationSettings {
    QString FmStreamUrl;
    QString NetStreamUrl;
    QString GuidePageUrl;
    qint16 InitialVolume = 0; // read, and used by nothing
    qint16 LatestVersion = 0;
    QString NoticeText;
    QString NoticeUrl;
    QDateTime NoticeDate = ZeroDate();
    qint16 ScheduleCount = 0;
    QVector<ScheduleEntry> Schedule; // programme i is Schedule[i - 1]
};

// The station's two channels.
enum class Channel { Net, Fm };
