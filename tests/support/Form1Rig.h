#pragma once
// The program's parts around the main window, over the outside services the
// window tests hand them: the real media player (no audio output), the real
// downloader, a scripted person answering the message boxes (or the test's
// own Boxes), an opener that only records, and a fake clock at 2026-12-14
// 10:30. Header only: the tests that use it link the program's libraries.
#include "app/Program.h"
#include "platform/download/CurlDownloader.h"
#include "platform/media/StreamPlayer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QDateTime>
#include <QTest>

template <typename Boxes = ScriptedMessageBoxes>
struct Form1Rig {
    StreamPlayer player{QStringList{QStringLiteral("--output"), QStringLiteral("null")}};
    CurlDownloader downloader;
    Boxes boxes;
    RecordingOpener opener;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0))};
    Program program{{player, downloader, boxes, opener, clock}};
    Form1 &form = program.form;
    RemoteSettings &settings = program.settings;
    PlaybackController &playback = program.playback;

    // The start-up steps, the first settings fetch and what follows it
    // included; false when they did not end within the bound.
    bool load(int timeoutMs = 30000)
    {
        form.Form_Load();
        return QTest::qWaitFor([this] { return form.IsLoaded(); }, timeoutMs);
    }
};
