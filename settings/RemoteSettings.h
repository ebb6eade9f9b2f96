#pragma once
// The station's settings as the program keeps them: where they come from
// (SettingsUrl), the local copy (SettingsFile), the result of the last fetch
// (SettingsReady), the settings as the last load left them, and the settings
// operations, each a fetch with the load that follows it. The start-up, the
// refresh clock and the play request all go through it; it is the only
// writer of all of these.
//
// An operation runs while the program goes on: the transfer reports its end
// as an event, and the operation's remaining steps (the load, the guide pane,
// then the caller's own next step) run then. One operation runs at a time.
// What must see the settings as an operation leaves them (a play request, a
// tick of the clock) waits with whenIdle and runs right after it, in the
// order it came: the same outcome as if it had been made just after.
#include "core/PlayerState.h"
#include "platform/download/Downloader.h"
#include "settings/SettingsLoad.h"
#include "settings/SettingsSource.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

// The outside services the settings work with.
struct SettingsServices {
    Downloader &downloader;
    MessageBoxes &boxes;
    AddressOpener &opener;
    const Clock &clock;
};

// "http://host/settingLumo.txt", with the scheme this program was built for
// (http, or https when built so).
QString SettingsAddress(const QString &host);

class RemoteSettings final : public QObject, public SettingsSource {
    Q_OBJECT
public:
    using Step = std::function<void()>;

    // At start-up the tray icon waits for the first fetch; behind a dead or
    // dripping server it must not wait long.
    static constexpr std::chrono::milliseconds FirstFetchBound{2000};
    // Later fetches may take longer (the program answers meanwhile).
    static constexpr std::chrono::milliseconds LaterFetchBound{15000};

    // The settings of SettingsUrl, kept in SettingsFile, for a program whose
    // own version is CurrentVersion. The status line and the guide pane are
    // `view`'s; the notice of the day goes to `notices`.
    RemoteSettings(SettingsServices services, SettingsView &view, NoticeOfTheDay &notices, QString SettingsUrl,
                   QString SettingsFile, double CurrentVersion);
    ~RemoteSettings() override;

    const QString &SettingsUrl() const { return url_; }
    const QString &SettingsFile() const { return file_; }
    double CurrentVersion() const { return currentVersion_; }
    // The result of the last fetch; false until the first.
    bool SettingsReady() const { return ready_; }
    const StationSettings &Station() const override { return station_; }
    // An operation is running.
    bool busy() const { return busy_; }

    // The operations. Each runs `then` when it has ended; one asked for while
    // another runs starts right after it.
    void start(Step then);                   // leftovers of a killed transfer removed, first fetch (short bound), load
    void retryIfFailed(Step then) override;  // when the last fetch failed: fetch, load, point the guide pane
    void refresh(Step then);                 // evict, fetch, load, each going on past a failure

    // Runs `step` now when no operation is running, else right after the
    // running one (and what waited before it).
    void whenIdle(Step step);
    // The program is ending: a transfer or a load under way ends, and nothing
    // that waits runs any more.
    void cancel();

    // Fetches strURL into strFile, reports in the status line and hands the
    // result to `done`. Does not touch SettingsReady.
    void Downloadini(const QString &strURL, const QString &strFile, std::chrono::milliseconds bound,
                     std::function<void(bool ok)> done);

    // Tests shorten the bounds.
    void setBounds(std::chrono::milliseconds first, std::chrono::milliseconds later);

signals:
    // A load has made the net radio current (each load that reads all its keys).
    void NetRadioCurrent();
    // A load has run: the settings may name other addresses now.
    void Loaded();

private:
    // One operation, once no other runs: `before`, the fetch (SettingsReady =
    // its result), the load, `after`, then the caller's `then` and what waited.
    void operate(Step before, std::chrono::milliseconds bound, Step after, Step then);
    void end(const Step &then);

    Downloader &downloader_;
    SettingsView &view_;
    const QString url_;
    const QString file_;
    const double currentVersion_;
    SettingsLoad load_;
    StationSettings station_;
    bool ready_ = false;
    std::chrono::milliseconds firstBound_ = FirstFetchBound;
    std::chrono::milliseconds laterBound_ = LaterFetchBound;
    std::unique_ptr<Transfer> transfer_;
    std::deque<Step> waiting_;
    bool busy_ = false;
    bool cancelled_ = false;
};
