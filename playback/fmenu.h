#pragma once
// A hidden window, never shown, that owns the program's two pop-up menus: the
// tray menu (About, Stop, Play, Show, Exit) and the channel menu (net radio,
// FM). Its items ask the playback controller for play, stop and the channel,
// and the main window for the rest.
#include <QString>
#include <QWidget>

class PlaybackController;
class QAction;
class QMenu;

// What the menus need from the main window (Form1 implements it).
class FmenuHost {
public:
    virtual ~FmenuHost() = default;
    virtual void showMainWindow() = 0;  // show Form1, nshow = 1
    virtual void showAbout() = 0;       // load Form2 and show it, not modal
    virtual void exitProgram() = 0;     // the shutdown steps
};

class fmenu : public QWidget {
    Q_OBJECT
public:
    fmenu(PlaybackController &playback, FmenuHost &host, QWidget *parent = nullptr);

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
    QAction *addItem(QMenu *to, const char *name, const QString &caption, void (fmenu::*handler)());

    PlaybackController &m_playback;
    FmenuHost &m_host;
    QMenu *m_menu;
    QMenu *m_channel;
};
