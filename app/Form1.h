#pragma once
// The main player window: a small borderless skinned window that lives hidden
// in the tray. It lays out its controls, runs the start-up and shutdown steps
// and wires each control to the logic that handles it; the logic itself lives
// in the playback, settings, schedule and shell libraries.
#include "core/PlayerState.h"

#include "schedule/NoticeLogic.h"
#include "settings/RefreshClock.h"
#include "settings/RemoteSettings.h"
#include "playback/PlaybackController.h"
#include "playback/VolumeKnob.h"
#include "playback/fmenu.h"
#include "shell/modSystray.h"

#include <QCursor>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>

class AddressOpener;
class ButtonEx;
class Form2Loader;
class Tray;
class Clock;
class Downloader;
class HotSpot;
class LazyPageView;
class MediaPlayer;
class MessageBoxes;
class NoticePopup;
class QLabel;
class QTimer;

// The host (and port) of the station's settings server: a setting of the build,
// defined by the program (and by tests, which point it at their own server).
QString BuildSettingsHost();

// The outside services the window works with; tests hand in their own clock
// and message boxes.
struct Form1Services {
    MediaPlayer &A1;
    Downloader &downloader;
    MessageBoxes &boxes;
    AddressOpener &opener;
    const Clock &clock;
};

class Form1 final : public QWidget, public FmenuHost, public TrayMouseTarget, public NetRadioSwitch,
                    public KnobWindow, private SettingsView, private SettingsHooks, private PlaybackView,
                    private ProgrammeCheck {
    Q_OBJECT
    // First: SettingsReady below refers into it.
    std::unique_ptr<RemoteSettings> settings_;

public:
    Form1(PlayerState &state, Form1Services services, QWidget *parent = nullptr);
    ~Form1() override;

    // Start-up and shutdown. The load starts the first settings fetch and
    // returns; the steps after the fetch (the guide page, the clock, the tray
    // icon) run when it has ended.
    void Form_Load();
    void Form_QueryUnload();
    void Form_Unload();

    // Members the other windows use.
    qint16 nshow = 0;
    bool &SettingsReady; // the settings object's: the result of the last fetch
    std::optional<QCursor> CursorHandle;

    // The play and stop marks: requests to the playback controller.
    void img_play_MouseDown(int button, int shift, float x, float y);
    void img_stop_MouseDown(int button, int shift, float x, float y);
    // The tray icon's notifications: x is the mouse message number.
    void Form_MouseMove(int button, int shift, float x, float y) override;
    // The wheel over the tray icon turns the volume knob, as over the knob.
    void Tray_Wheel(int eighths) override;

    // Window interaction.
    void ButtonEx1_MouseDown(int button, int shift, float x, float y);
    void Image1_Click();
    void Image2_MouseDown(int button, int shift, float x, float y);
    void Image3_Click();
    void Image4_Click();
    void Timerini_Timer();
    // Shows the window in front with the keyboard's focus, its title strip on a screen.
    void bringForward();

    // The window's place in twips, as the centring and the volume knob use it.
    int LeftTwips() const override;
    static QPoint CentredPlaceTwips(double screenWidthTwips, double screenHeightTwips);
    static constexpr int WidthTwips = 5235;
    static constexpr int HeightTwips = 4215;

    // Parts the tests look at.
    fmenu *Menus() const { return fmenu_.get(); }
    NoticePopup *Notices() const { return notices_.get(); }
    RefreshClock *Clock_() const { return clock_.get(); }
    RemoteSettings *Settings() const { return settings_.get(); }
    PlaybackController *Playback() const { return playback_; }
    VolumeKnob *Knob() const { return knob_; }
    modSystray *Systray() const { return systray_.get(); }
    Form2Loader *About() const { return about_.get(); }
    Tray *TrayIcon() const { return tray_.get(); }
    bool IsLoaded() const { return loaded_; }     // the start-up steps have all run
    bool IsUnloaded() const { return unloaded_; }

    // FmenuHost
    void showMainWindow() override;
    void showAbout() override;
    void exitProgram() override;

    // NetRadioSwitch: a "play" notice picks the net radio as the channel menu does.
    void playNetRadio() override;

    // Controls.
    HotSpot *Image2, *Image3, *img_play, *img_stop, *voldot, *Image1, *Image4;
    QLabel *Label5, *Label6, *Label8;
    QLabel *P_b1, *P_b2, *Picture1;
    ButtonEx *ButtonEx1;
    LazyPageView *WebBrowser1;
    QWidget *Line1;
    QTimer *Timerini;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_LoadAfterFetch();
    void buildControls();
    void wireControls();
    void nameControls();
    bool handleKey(int key);
    void openChannelMenuBelowButton();
    // SettingsView, and the reader's status line
    void setStatus(const QString &text) override;
    SettingsHooks &loadHooks() override;
    void navigateGuide() override;
    // SettingsHooks
    MsgAnswer askMissingField() override;
    bool askUpdate() override;
    void openAddress(const QString &address) override;
    void showNotice(const QString &text) override;
    QDate today() const override;
    bool loadSchedule(qint16 count) override;
    // PlaybackView
    void setPlayMark(bool lit) override;
    void setStopMark(bool lit) override;
    void setLabel5(const QString &text) override;
    void setLabel6(const QString &text) override;
    void setLabel8(const QString &text) override;
    void setChannelLook(const QString &skinUpFile, const QString &skinOverFile, const QString &tip) override;
    // ProgrammeCheck
    bool noticeShowing() const override;
    void checkSchedule() override;

    // Where the icon is, so that the window is never left without a way out:
    // with none, the hide mark ends the program.
    bool hideLeavesAWayBack() const;
    void describeHideMark();

    PlayerState &state_;
    Form1Services services_;
    std::unique_ptr<Form2Loader> about_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<modSystray> systray_;
    QPixmap background_;
    std::unique_ptr<fmenu> fmenu_;
    std::unique_ptr<NoticePopup> notices_;
    std::unique_ptr<RefreshClock> clock_;
    PlaybackController *playback_ = nullptr;
    VolumeKnob *knob_ = nullptr;
    bool loaded_ = false;
    bool unloaded_ = false;
    std::optional<QPoint> dragOffset_;
    // Where the user left the window when it was last hidden: it reopens there.
    std::optional<QPoint> lastPlace_;
};
