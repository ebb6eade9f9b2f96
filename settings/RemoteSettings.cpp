#include "settings/RemoteSettings.h"

#include "settings/SettingsFetch.h"

#ifndef LUMO_SETTINGS_SCHEME
#define LUMO_SETTINGS_SCHEME "http"
#endif

QString SettingsAddress(const QString &host)
{
    return QStringLiteral(LUMO_SETTINGS_SCHEME "://") + host + QStringLiteral("/settingLumo.txt");
}

RemoteSettings::RemoteSettings(SettingsServices services, SettingsView &view, NoticeOfTheDay &notices,
                               QString SettingsUrl, QString SettingsFile, double CurrentVersion)
    : downloader_(services.downloader), view_(view), url_(std::move(SettingsUrl)), file_(std::move(SettingsFile)),
      currentVersion_(CurrentVersion),
      load_({view, services.boxes, services.opener, services.clock, notices}, file_, CurrentVersion)
{
    connect(&load_, &SettingsLoad::NetRadioCurrent, this, &RemoteSettings::NetRadioCurrent);
}

RemoteSettings::~RemoteSettings() = default;

void RemoteSettings::setBounds(std::chrono::milliseconds first, std::chrono::milliseconds later)
{
    firstBound_ = first;
    laterBound_ = later;
}

void RemoteSettings::Downloadini(const QString &strURL, const QString &strFile, std::chrono::milliseconds bound,
                                 std::function<void(bool ok)> done)
{
    transfer_ = FetchSettingsFile(downloader_, strURL, strFile, bound);
    connect(transfer_.get(), &Transfer::finished, this, [this, done = std::move(done)](bool ok) {
        // The transfer has ended; it goes once this event is over.
        transfer_.release()->deleteLater();
        view_.setStatus(DownloadStatusText(ok));
        done(ok);
    });
}

void RemoteSettings::start(Step then)
{
    operate([this] { downloader_.removeLeftovers(file_); }, firstBound_, {}, std::move(then));
}

void RemoteSettings::retryIfFailed(Step then)
{
    whenIdle([this, then = std::move(then)] {
        if (!ready_)
            operate({}, laterBound_, [this] { view_.navigateGuide(station_.GuidePageUrl); }, then);
        else if (then)
            then();
    });
}

void RemoteSettings::refresh(Step then)
{
    operate([this] { downloader_.evict(url_); }, laterBound_, {}, std::move(then));
}

void RemoteSettings::operate(Step before, std::chrono::milliseconds bound, Step after, Step then)
{
    whenIdle([=, this] {
        busy_ = true;
        if (before)
            before();
        Downloadini(url_, file_, bound, [=, this](bool ok) {
            ready_ = ok;
            // A conversion that ends the load early changes nothing here:
            // every operation goes on to its next step either way.
            load_.start(station_, [=, this](bool) {
                emit Loaded();
                if (after)
                    after();
                end(then);
            });
        });
    });
}

void RemoteSettings::whenIdle(Step step)
{
    if (cancelled_)
        return;
    if (busy_)
        waiting_.push_back(std::move(step));
    else
        step();
}

void RemoteSettings::cancel()
{
    cancelled_ = true;
    transfer_.reset();
    load_.cancel();
    waiting_.clear();
}

void RemoteSettings::end(const Step &then)
{
    busy_ = false;
    if (cancelled_)
        return;
    // The operation's own next step first, as part of the handler that asked
    // for it; then what came in meanwhile, in order. Any of them may start
    // the next operation, and the rest wait for that one.
    if (then)
        then();
    while (!busy_ && !cancelled_ && !waiting_.empty()) {
        const Step step = std::move(waiting_.front());
        waiting_.pop_front();
        step();
    }
}
