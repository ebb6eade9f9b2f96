#pragma once
// A hidden window, never shown, that owns the program's two pop-up menus: the
// tray menu (About, Stop, Play, Show, Exit) and the channel menu (net radio,
// FM). Switching channel re-skins the channel button, makes the channel's
// stream current and restarts playback through the main window's handlers.
#include <QString>
#include <QWidget>

#include "core/PlayerState.h"

class QAction;
class QMenu;

// What the menus need from the main window (Form1 implements it).
class FmenuHost {
public:
    virtual ~FmenuHost() = default;
    virtual void img_play_MouseDown(int button, int shift, float x, float y) = 0;
    virtual void img_stop_MouseDown(int button, int shift, float x, float y) = 0;
    // ButtonEx1's SkinUp and SkinOver, loaded from these picture files.
    virtual void setChannelSkins(const QString &skinUpFile, const QString &skinOverFile) = 0;
    virtual void setChannelToolTip(const QString &tip) = 0;  // ButtonEx1's tooltip
    virtual void showMainWindow() = 0;  // show Form1, nshow = 1
    virtual void showAbout() = 0;       // load Form2 and show it, not modal
    virtual void exitProgram() = 0;     // the shutdown steps
};

class fmenu : public QWidget {
    Q_OBJECT
public:
    fmenu(PlayerState &state, FmenuHost &host, QWidget *parent = nullptr);

    QMenu *menu() const { return m_menu; }        // the tray menu
    QMenu *channel() const { return m_channel; }  // the channel menu

    // Channel items; wldt_Click is also what a "play" notice runs.
    void tpgb_Click();
    void wldt_Click();

    // Tray menu items.
    void about_Click();
    void stopb_Click();
    void playb_Click();
    void openb_Click();
    void unloadb_Click();

private:
    void switchChannel(const QString &skinUp, const QString &skinOver, const QString &tip,
                       const QString &streamUrl);
    QAction *addItem(QMenu *to, const char *name, const QString &caption, void (fmenu::*handler)());

    PlayerState &m_state;
    FmenuHost &m_host;
    QMenu *m_menu;
    QMenu *m_channel;
};
