#include "app/Program.h"

#include "Version.h"
#include "platform/desktop/AppPaths.h"

Program::Program(ProgramServices services)
    : form({services.A1, services.boxes, services.opener})
    , popup(services.boxes)
    , notices(popup, services.opener)
    , settings({services.downloader, services.boxes, services.opener, services.clock}, form, notices,
               SettingsAddress(BuildSettingsHost()), DataFolder() + QStringLiteral("/settingLumo.kk"),
               LumoVersionNumber)
    , playback(services.A1, settings, form)
    , knob(services.A1, *form.voldot)
    , clock(services.clock, settings, notices)
{
    // A load makes the net radio current for the next play request, and a
    // request that found no stream address plays what the load brought.
    QObject::connect(&settings, &RemoteSettings::NetRadioCurrent, &playback,
                     [this] { playback.makeCurrent(Channel::Net); });
    QObject::connect(&settings, &RemoteSettings::Loaded, &playback, &PlaybackController::settingsLoaded);
    form.wire({settings, playback, knob, clock});
    // A click on the pop-up's text does what the notice asks: a "play"
    // notice picks the net radio as the channel menu does.
    QObject::connect(&popup, &NoticePopup::Clicked, &notices, &NoticeBoard::popupClicked);
    QObject::connect(&popup, &NoticePopup::Closed, &notices, &NoticeBoard::popupClosed);
    QObject::connect(&notices, &NoticeBoard::NetRadioRequested, form.Menus(), &fmenu::wldt_Click);
    // The notice never takes the keyboard by itself; F6 in the window hands it over.
    QObject::connect(&form, &Form1::NoticeKeyboardRequested, &popup, [this] {
        if (msgForm *notice = popup.form())
            notice->takeKeyboard();
    });
}
