#include "settings/RemoteSettings.h"

#include "settings/Downloadini.h"

#ifndef LUMO_SETTINGS_SCHEME
#define LUMO_SETTINGS_SCHEME "http"
#endif

QString SettingsAddress(const QString &host)
{
    return QStringLiteral(LUMO_SETTINGS_SCHEME "://") + host + QStringLiteral("/settingLumo.txt");
}

RemoteSettings::RemoteSettings(PlayerState &state, Downloader &downloader, SettingsView &view, QString url,
                               QString file)
    : state_(state), downloader_(downloader), view_(view), url_(std::move(url)), file_(std::move(file))
{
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
    whenIdle([this, then = std::move(then)] {
        begin();
        downloader_.removeLeftovers(file_);
        fetch(firstBound_, [this, then] {
            load();
            end(then);
        });
    });
}

void RemoteSettings::retryIfFailed(Step then)
{
    whenIdle([this, then = std::move(then)] {
        if (SettingsReady) {
            if (then)
                then();
            return;
        }
        begin();
        fetch(laterBound_, [this, then] {
            load();
            view_.navigateGuide();
            end(then);
        });
    });
}

void RemoteSettings::refresh(Step then)
{
    whenIdle([this, then = std::move(then)] {
        begin();
        downloader_.evict(url_);
        fetch(laterBound_, [this, then] {
            load();
            end(then);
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
    waiting_.clear();
}

void RemoteSettings::begin()
{
    busy_ = true;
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

void RemoteSettings::fetch(std::chrono::milliseconds bound, Step next)
{
    Downloadini(url_, file_, bound, [this, next = std::move(next)](bool ok) {
        SettingsReady = ok;
        next();
    });
}

void RemoteSettings::load()
{
    // A conversion that ends the load early changes nothing here: every
    // operation goes on to its next step either way.
    LoadSettings(state_, view_.loadHooks());
    emit Loaded();
}
