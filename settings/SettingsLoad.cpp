#include "settings/SettingsLoad.h"

#include "settings/LoadSchedule.h"
#include "settings/LoadSettings.h"
#include "settings/ReadSetting.h"

#include <QPromise>
#include <QStringList>
#include <QThreadPool>

#include <utility>

// What the worker read of one load, before anything of it is shown.
struct LoadRead {
    std::shared_ptr<SettingsCopy> copy;
    StationSettings station;          // the keys as the load left them; the table as it was
    QString softDownUrl;
    bool keysRead = false;            // all ten converted: the steps after them run
    QVector<ScheduleEntry> Schedule;  // the new table, when the keys were read
    bool tableRead = false;
    QStringList statuses;             // the reader's status texts, in order
    bool mustAsk = false;             // a key was missing: the person must be asked
};

MsgAnswer AskMissingField(MessageBoxes &boxes)
{
    return boxes.ask(QStringLiteral("在文件中没有找到所要查找的字段"), QStringLiteral("错误信息"),
                     MsgButtons::AbortRetryIgnore, MsgIcon::None);
}

namespace {

// The reader's side channels on the window's thread: the status line and the
// missing-field question.
struct Person final : ReaderChannels {
    Person(SettingsView &v, MessageBoxes &b) : view(v), boxes(b) {}
    SettingsView &view;
    MessageBoxes &boxes;
    void setStatus(const QString &text) override { view.setStatus(text); }
    MsgAnswer askMissingField() override { return AskMissingField(boxes); }
};

// The same on the worker: a status text is kept to be shown later, in its
// place; a question cannot be asked there, so the reading notes that the
// load must run on the window's thread and reads no further than it must.
struct Deferred final : ReaderChannels {
    QStringList statuses;
    bool asked = false;
    void setStatus(const QString &text) override { statuses << text; }
    MsgAnswer askMissingField() override
    {
        asked = true;
        return MsgAnswer::Abort;
    }
};

std::shared_ptr<LoadRead> Read(const QString &file, StationSettings station, const std::atomic<bool> *cancel)
{
    auto read = std::make_shared<LoadRead>();
    read->copy = std::make_shared<SettingsCopy>(file, cancel);
    Deferred io;
    SettingsReader reader(read->copy, io);
    read->keysRead = ReadSettingsKeys(reader, station, read->softDownUrl);
    if (read->keysRead && !io.asked)
        read->tableRead = LoadSchedule(read->Schedule, station.ScheduleCount, reader, cancel);
    read->station = std::move(station);
    read->statuses = std::move(io.statuses);
    read->mustAsk = io.asked;
    return read;
}

} // namespace

SettingsLoad::SettingsLoad(LoadServices services, QString SettingsFile, double CurrentVersion)
    : services_(services), file_(std::move(SettingsFile)), currentVersion_(CurrentVersion)
{
    connect(&reading_, &QFutureWatcher<std::shared_ptr<LoadRead>>::finished, this, [this] {
        if (cancel_ || reading_.future().resultCount() == 0)
            return;
        const std::shared_ptr<LoadRead> read = reading_.result();
        land(*read);
    });
}

SettingsLoad::~SettingsLoad()
{
    cancel();
}

void SettingsLoad::cancel()
{
    cancel_ = true;
    done_ = nullptr;
    reading_.waitForFinished();
}

bool SettingsLoad::LoadSettings(StationSettings &station)
{
    return loadWith(station, nullptr);
}

bool SettingsLoad::loadWith(StationSettings &station, const std::shared_ptr<SettingsCopy> &copy)
{
    Person io(services_.view, services_.boxes);
    SettingsReader reader = copy ? SettingsReader(copy, io) : SettingsReader(file_, io);
    QString softDownUrl;
    if (!ReadSettingsKeys(reader, station, softDownUrl))
        return false;
    afterKeys(station, softDownUrl);
    return LoadSchedule(station.Schedule, station.ScheduleCount, reader);
}

void SettingsLoad::afterKeys(const StationSettings &station, const QString &softDownUrl)
{
    // Every load goes back to the net radio, whichever channel was chosen.
    emit NetRadioCurrent();

    // No memory of an earlier offer: every load that finds a newer version
    // asks. The address comes from the server: only a web address is handed on.
    if (station.LatestVersion > currentVersion_ && AskUpdate(services_.boxes))
        openDownloadedAddress(services_.opener, softDownUrl);

    services_.notices.offer(station.NoticeText, station.NoticeUrl, station.NoticeDate,
                            services_.clock.now().date());
}

void SettingsLoad::start(StationSettings &station, std::function<void(bool complete)> done)
{
    if (cancel_)
        return;
    station_ = &station;
    done_ = std::move(done);
    auto promise = std::make_shared<QPromise<std::shared_ptr<LoadRead>>>();
    reading_.setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, file = file_, previous = station, cancel = &cancel_] {
        promise->addResult(Read(file, previous, cancel));
        promise->finish();
    });
}

void SettingsLoad::land(LoadRead &read)
{
    StationSettings &station = *station_;
    const auto finish = [this](bool complete) {
        if (auto done = std::exchange(done_, nullptr))
            done(complete);
    };
    if (read.mustAsk) {
        finish(loadWith(station, read.copy));
        return;
    }
    for (const QString &text : std::as_const(read.statuses))
        services_.view.setStatus(text);
    // The keys land now; the table, the load's last step, after the notice.
    read.station.Schedule = std::move(station.Schedule);
    station = std::move(read.station);
    if (!read.keysRead) {
        finish(false);
        return;
    }
    afterKeys(station, read.softDownUrl);
    if (cancel_)
        return;
    station.Schedule = std::move(read.Schedule);
    finish(read.tableRead);
}
