// lumo_bench_play: times the player's own play request to its Playing state,
// through the same PlaybackController and media player the program uses.
//
//   lumo_bench_play [--lazy] [--settle MS] [--replays N] URL
//
// The player is made as the program makes it at start-up (with the engine's
// null output: the machine may have no sound device), the event loop runs
// idle for --settle ms (default 300), then img_play_MouseDown is called and
// the time to the first PlayStateChange(Playing) is taken -- the first decoded
// sound handed to the output. The engine's process is started by the play
// (as in the program without a hint); --lazy starts it beforehand with
// prepare(), as the tray menu's opening does.
// After the first play it stops and plays again N times (default 2), which
// shows the cost with the engine already loaded.
// Prints: first_ms=T replay_ms=T1,T2,...   Exit status 2 on time-out (10 s).
#include "platform/media/StreamPlayer.h"
#include "playback/PlaybackController.h"
#include "core/PlayerState.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    bool lazy = false;
    int settleMs = 300, replays = 2;
    QString url;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lazy"))
            lazy = true;
        else if (args[i] == QLatin1String("--settle") && i + 1 < args.size())
            settleMs = args[++i].toInt();
        else if (args[i] == QLatin1String("--replays") && i + 1 < args.size())
            replays = args[++i].toInt();
        else
            url = args[i];
    }
    if (url.isEmpty()) {
        std::fprintf(stderr, "usage: lumo_bench_play [--lazy] [--settle MS] [--replays N] URL\n");
        return 64;
    }

    const QStringList options{QStringLiteral("--output"), QStringLiteral("null")};
    std::unique_ptr<MediaPlayer> player = std::make_unique<StreamPlayer>(options);
    if (lazy)
        player->prepare();
    player->setAutoStart(false);
    player->setVolume(50);

    struct : SettingsSource {
        StationSettings station;
        const StationSettings &Station() const override { return station; }
        void retryIfFailed(std::function<void()> then) override { then(); } // the settings are in hand
    } settings;
    settings.station.NetStreamUrl = url;
    struct : PlaybackView {
        void setPlayMark(bool) override {}
        void setStopMark(bool) override {}
        void setLabel5(const QString &) override {}
        void setLabel6(const QString &) override {}
        void setLabel8(const QString &) override {}
        void setChannelLook(const QString &, const QString &, const QString &) override {}
    } window; // nothing to show: the time is taken from the player's own state
    PlaybackController controller(*player, settings, window);
    controller.makeCurrent(Channel::Net);

    QElapsedTimer clock;
    QList<double> times;
    int round = 0;
    auto start = [&] {
        clock.start();
        controller.img_play_MouseDown(0, 0, 0, 0);
    };
    QObject::connect(player.get(), &MediaPlayer::PlayStateChange, &app, [&](PlayState s) {
        if (s != PlayState::Playing || !clock.isValid())
            return;
        times << clock.nsecsElapsed() / 1e6;
        clock.invalidate();
        if (round++ >= replays) {
            app.quit();
            return;
        }
        // Stop, let the stop settle as a listener would, play again.
        controller.img_stop_MouseDown(0, 0, 0, 0);
        QTimer::singleShot(500, &app, start);
    });
    QTimer::singleShot(settleMs, &app, start);
    bool timedOut = false;
    QTimer::singleShot(10000 + replays * 3000, &app, [&] {
        timedOut = true;
        app.quit();
    });
    app.exec();

    QStringList replayText;
    for (int i = 1; i < times.size(); ++i)
        replayText << QString::number(times[i], 'f', 2);
    std::printf("first_ms=%s replay_ms=%s\n",
                times.isEmpty() ? "-1" : qPrintable(QString::number(times[0], 'f', 2)),
                qPrintable(replayText.join(QLatin1Char(','))));
    player->close();
    return timedOut ? 2 : 0;
}
