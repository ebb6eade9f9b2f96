#pragma once
// Stands in for the main window behind the menus: notes every call it gets,
// with the stream that was current at the time.
#include <QStringList>

#include "core/PlayerState.h"
#include "playback/fmenu.h"

class RecordingHost : public FmenuHost {
public:
    explicit RecordingHost(PlayerState &state) : m_state(state) {}
    QStringList calls;

    void img_play_MouseDown(int b, int s, float x, float y) override
    {
        calls << QStringLiteral("play %1 %2 %3 %4 %5").arg(b).arg(s).arg(x).arg(y).arg(m_state.CurrentStreamUrl);
    }
    void img_stop_MouseDown(int b, int s, float x, float y) override
    {
        calls << QStringLiteral("stop %1 %2 %3 %4 %5").arg(b).arg(s).arg(x).arg(y).arg(m_state.CurrentStreamUrl);
    }
    void setChannelSkins(const QString &up, const QString &over) override
    {
        calls << QStringLiteral("skins ") + up + QLatin1Char(' ') + over;
    }
    void setChannelToolTip(const QString &tip) override { calls << QStringLiteral("tip ") + tip; }
    void showMainWindow() override { calls << QStringLiteral("show"); }
    void showAbout() override { calls << QStringLiteral("about"); }
    void exitProgram() override { calls << QStringLiteral("exit"); }

private:
    PlayerState &m_state;
};
