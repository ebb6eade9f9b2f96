#pragma once
// One settings load (LoadSettings): the local settings copy read into the
// station's settings, the net radio made current, a newer version offered,
// the notice of the day handed to the notices and the programme table read,
// in that order. It works with the services it is handed and knows no window.
//
// The reading (decoding the file, the conversions, a table of up to 32,767
// programmes) runs on a worker thread, so that the program keeps answering
// meanwhile; what the user sees (the status line, the update question, the
// notice) and the new values land on the user-interface thread, in the
// load's order. A file that lacks a key makes the reader ask the person at
// the keyboard, which only that thread can do: such a load runs there from
// its first key, as the whole load does in LoadSettings().
#include "core/PlayerState.h"
#include "platform/desktop/AddressOpener.h"
#include "platform/desktop/Clock.h"
#include "platform/desktop/MessageBox.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class SettingsCopy;
struct LoadRead;

// What the settings show on the main window.
class SettingsView {
public:
    virtual ~SettingsView() = default;
    virtual void setStatus(const QString &text) = 0;                // the information line, Label5
    virtual void navigateGuide(const QString &GuidePageUrl) = 0;    // the guide pane to this page
};

// Where a load hands the notice of the day: the notice and programme state's
// owner decides whether it shows (a new text, dated today) and shows it.
class NoticeOfTheDay {
public:
    virtual ~NoticeOfTheDay() = default;
    virtual void offer(const QString &NoticeText, const QString &NoticeUrl, const QDateTime &NoticeDate,
                       const QDate &today) = 0;
};

// The settings reader's missing-field question, as a load on the window's
// thread asks it: text "在文件中没有找到所要查找的字段", title "错误信息",
// Abort/Retry/Ignore, no icon.
MsgAnswer AskMissingField(MessageBoxes &boxes);

// The services a load works with; all of them live as long as the program.
struct LoadServices {
    SettingsView &view;      // the reader's status texts
    MessageBoxes &boxes;     // the missing-field question, the update offer
    AddressOpener &opener;   // the update's download address
    const Clock &clock;      // today, for the notice of the day
    NoticeOfTheDay &notices;
};

class SettingsLoad final : public QObject {
    Q_OBJECT
public:
    // Loads SettingsFile; CurrentVersion is the program's own, for the offer.
    SettingsLoad(LoadServices services, QString SettingsFile, double CurrentVersion);
    // A load under way ends with the object: told to stop, its reading
    // returns soon, and nothing of it lands.
    ~SettingsLoad() override;

    // The whole load on this thread, every step in order. Each value is
    // written into `station` as it converts; a conversion failure ends the
    // load there (false), the rest of `station` keeping what it had.
    bool LoadSettings(StationSettings &station);

    // The same load with its reading on a worker thread; `done(complete)`
    // runs when it has ended. `station` must stay untouched by others until
    // then.
    void start(StationSettings &station, std::function<void(bool complete)> done);
    // The program is ending: a load under way stops, and its `done` never runs.
    void cancel();

signals:
    // Step 11: the load makes the net radio current. A stream that plays is
    // not touched; the next play request plays the net radio.
    void NetRadioCurrent();

private:
    bool loadWith(StationSettings &station, const std::shared_ptr<SettingsCopy> &copy);
    void afterKeys(const StationSettings &station, const QString &softDownUrl);
    void land(LoadRead &read);

    LoadServices services_;
    const QString file_;
    const double currentVersion_;
    std::atomic<bool> cancel_{false};
    QFutureWatcher<std::shared_ptr<LoadRead>> reading_;
    StationSettings *station_ = nullptr;
    std::function<void(bool)> done_;
};
