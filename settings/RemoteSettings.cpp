#include "settings/RemoteSettings.h"

#include "settings/Downloadini.h"

#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <memory>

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

void RemoteSettings::setBounds(std::chrono::milliseconds first, std::chrono::milliseconds later)
{
    firstBound_ = first;
    laterBound_ = later;
}

bool RemoteSettings::Downloadini(const QString &strURL, const QString &strFile, std::chrono::milliseconds bound)
{
    std::atomic<bool> cancel{false};
    bool ok = false;
    Downloader::Options options;
    options.bound = bound;
    options.cancel = &cancel;
    const std::unique_ptr<QThread> worker(
        QThread::create([&] { ok = FetchSettingsFile(downloader_, strURL, strFile, options); }));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    wait.exec();
    if (!worker->isFinished()) {
        // The wait ended without the transfer: the program is quitting. Cut
        // the transfer short (a failure: the copy stays as it was).
        cancel = true;
        worker->wait();
    }
    view_.setStatus(DownloadStatusText(ok));
    return ok;
}

void RemoteSettings::fetchAtStart(const Hold &hold)
{
    Q_ASSERT(hold);
    downloader_.removeLeftovers(file_);
    SettingsReady = Downloadini(url_, file_, firstBound_);
}

void RemoteSettings::fetch(const Hold &hold)
{
    Q_ASSERT(hold);
    SettingsReady = Downloadini(url_, file_, laterBound_);
}

bool RemoteSettings::load(const Hold &hold)
{
    Q_ASSERT(hold);
    return LoadSettings(state_, view_.loadHooks());
}

void RemoteSettings::retryIfFailed(const Hold &hold)
{
    if (SettingsReady)
        return;
    fetch(hold);
    load(hold);
    view_.navigateGuide();
}

void RemoteSettings::refresh(const Hold &hold)
{
    downloader_.evict(url_);
    fetch(hold);
    load(hold);
}

void RemoteSettings::retryIfFailed()
{
    if (const Hold hold(*this); hold)
        retryIfFailed(hold);
}
