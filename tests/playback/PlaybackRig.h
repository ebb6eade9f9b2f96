#pragma once
// The PlaybackController as the playback tests set it up: on a stand-in main
// window that records what the controller writes on it (Label5, Label6 with
// its history, Label8, the play and stop marks) and answers the play
// request's settings retry.
#include <QStringList>
#include <functional>
#include <utility>

#include "core/PlayerState.h"
#include "playback/PlaybackController.h"
#include "settings/SettingsRetry.h"

struct PlaybackWindow final : PlaybackView, SettingsRetry {
    QString label5 = QStringLiteral("Init..ok");
    QString label6 = QStringLiteral("-");
    QString label8 = QStringLiteral("-");
    QStringList label6History;
    QStringList marks;           // "play on", "stop off", ...
    qint16 nplay = 0;
    bool SettingsReady = true;   // the last fetch worked: a play request has nothing to retry
    int retries = 0;
    std::function<void()> retry; // what the fetch and the load would do

    void setPlayMark(bool lit) override { marks << (lit ? "play on" : "play off"); }
    void setStopMark(bool lit) override { marks << (lit ? "stop on" : "stop off"); }
    void setLabel5(const QString &text) override { label5 = text; }
    void setLabel6(const QString &text) override
    {
        label6 = text;
        label6History << text;
    }
    void setLabel8(const QString &text) override { label8 = text; }
    void retryIfFailed() override
    {
        if (SettingsReady)
            return;
        ++retries;
        if (retry)
            retry();
    }
};

// A controller on its window, over a state of its own.
struct PlaybackRig {
    explicit PlaybackRig(MediaPlayer &A1, PlayerState initial = {})
        : state(std::move(initial)), controller(A1, state, window.nplay, window, window)
    {
    }
    PlayerState state;
    PlaybackWindow window;
    PlaybackController controller;
};
