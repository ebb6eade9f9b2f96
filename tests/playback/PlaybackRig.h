#pragma once
// The PlaybackController as the playback tests set it up: on a stand-in main
// window that records what the controller writes on it (Label5, Label6 with
// its history, Label8, the play and stop marks, the channel button's look)
// and stands in for the settings: the station's settings, the play request's
// retry, and a settings operation that a test holds open and then ends.
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "core/PlayerState.h"
#include "playback/PlaybackController.h"
#include "settings/SettingsSource.h"

struct PlaybackWindow final : PlaybackView, SettingsSource {
    StationSettings station;     // as the last load left it
    QString label5 = QStringLiteral("Init..ok");
    QString label6 = QStringLiteral("-");
    QString label8 = QStringLiteral("-");
    QStringList label6History;
    QStringList marks;           // "play on", "stop off", ...
    QString channelLook;         // the channel button's skins and tooltip: "UP OVER TIP"
    QString channelTip;
    bool SettingsReady = true;   // the last fetch worked: a play request has nothing to retry
    int retries = 0;
    std::function<void()> retry; // what the fetch and the load would do
    // While an operation is open, what waits for the settings waits here.
    bool operationOpen = false;
    std::vector<std::function<void()>> waiting;

    void setPlayMark(bool lit) override { marks << (lit ? "play on" : "play off"); }
    void setStopMark(bool lit) override { marks << (lit ? "stop on" : "stop off"); }
    void setLabel5(const QString &text) override { label5 = text; }
    void setLabel6(const QString &text) override
    {
        label6 = text;
        label6History << text;
    }
    void setLabel8(const QString &text) override { label8 = text; }
    void setChannelLook(const QString &up, const QString &over, const QString &tip) override
    {
        channelLook = up + QLatin1Char(' ') + over + QLatin1Char(' ') + tip;
        channelTip = tip;
    }
    const StationSettings &Station() const override { return station; }
    void retryIfFailed(std::function<void()> then) override
    {
        if (operationOpen) {
            waiting.push_back([this, then] { retryIfFailed(then); });
            return;
        }
        if (!SettingsReady) {
            ++retries;
            if (retry)
                retry();
        }
        then();
    }
    // An operation (a fetch with its load) starts; `load` is what its end does
    // to the settings, before what waited for it runs.
    void openOperation() { operationOpen = true; }
    void endOperation(const std::function<void()> &load = {})
    {
        operationOpen = false;
        if (load)
            load();
        auto steps = std::exchange(waiting, {});
        for (auto &step : steps)
            step();
    }
};

// A controller on its window, over settings of its own.
struct PlaybackRig {
    explicit PlaybackRig(MediaPlayer &A1) : controller(A1, window, window) {}
    PlaybackWindow window;
    StationSettings &station = window.station;
    PlaybackController controller;

    // A settings load that names these two streams: the net radio becomes
    // current, and a play request that had no address plays.
    void load(const QString &net, const QString &fm = {})
    {
        station.NetStreamUrl = net;
        station.FmStreamUrl = fm;
        controller.makeCurrent(Channel::Net);
        controller.settingsLoaded();
    }
};
