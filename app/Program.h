#pragma once
// The program's parts, made once in the order they need each other and wired
// in one place: the main window, the notice pop-up with the notice and
// programme state, the station's settings, the playback controller, the
// volume knob and the refresh clock. main() runs it and hands the same parts
// to the desktop's media controls; the window tests make it with services of
// their own.
#include "app/Form1.h"
#include "playback/PlaybackController.h"
#include "playback/VolumeKnob.h"
#include "schedule/NoticeBoard.h"
#include "schedule/NoticePopup.h"
#include "settings/RefreshClock.h"
#include "settings/RemoteSettings.h"

// The outside services the program works with; tests hand in their own
// clock, message boxes and address opener.
struct ProgramServices {
    MediaPlayer &A1;
    Downloader &downloader;
    MessageBoxes &boxes;
    AddressOpener &opener;
    const Clock &clock;
};

class Program {
public:
    explicit Program(ProgramServices services);
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    Form1 form;                  // the window, on which the settings and the playback write
    NoticePopup popup;           // the notice pop-up window
    NoticeBoard notices;         // NoticeShowing, LastNoticeText, LastScheduleIndex, PopupAction
    RemoteSettings settings;     // SettingsUrl, SettingsFile, SettingsReady, the station's settings
    PlaybackController playback; // nplay, the current channel, CurrentStreamUrl, MediaTitle
    VolumeKnob knob;             // voldot and the volume
    RefreshClock clock;          // Timerini's tick: the programme check and the fetches
};
