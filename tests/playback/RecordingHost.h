#pragma once
// Stands in for the main window behind the menus: notes every call it gets.
#include <QStringList>

#include "playback/fmenu.h"

class RecordingHost : public FmenuHost {
public:
    QStringList calls;

    void showMainWindow() override { calls << QStringLiteral("show"); }
    void showAbout() override { calls << QStringLiteral("about"); }
    void exitProgram() override { calls << QStringLiteral("exit"); }
};
