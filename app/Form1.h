#pragma once
// The main player window: a small borderless skinned window that lives hidden
// in the tray. It lays out its controls, runs the start-up and shutdown steps,
// shows what the settings and the playback write on it, and wires each
// control to the part that handles it. The parts themselves (the settings,
// the playback controller, the knob, the clock) are made beside it by the
// Program and handed in; their logic lives in the settings, schedule,
// playback and shell libraries.
#include "playback/PlaybackController.h"
#include "playback/fmenu.h"
#include "settings/SettingsLoad.h"
#include "shell/modSystray.h"

#include <QCursor>
#include <QPoint>
#include <QWidget>
#include <memory>
#include <optional>

class AddressOpener;
class Announcer;
class ButtonEx;
class Form2Loader;
class HotSpot;
class LazyPageView;
class MediaPlayer;
class MessageBoxes;
class QKeyEvent;
class QLabel;
class QTimer;
class RefreshClock;
class RemoteSettings;
class Tray;
class VolumeKnob;

// The host (and port) of the station's settings server: a setting of the build,
// defined by the program (and by tests, which point it at their own server).
QString BuildSettingsHost();

// The outside services the window itself works with.
struct Form1Services {
    MediaPlayer &A1;       // auto-start off, the start volume, a hint before a play, closed at the end
    MessageBoxes &boxes;   // the title strip's contact box
    AddressOpener &opener; // the About window's site and mail lines
};

// The parts the window's controls and steps reach; they live as long as it.
struct Form1Parts {
    RemoteSettings &settings;
    PlaybackController &playback;
    VolumeKnob &knob;
    RefreshClock &clock;
};

class Form1 final : public QWidget, public FmenuHost, public TrayMouseTarget, public PlaybackView,
                    public SettingsView {
    Q_OBJECT

public:
    // The window with its controls; the parts write on it from the moment
    // they are made, and its controls reach them once wired.
    explicit Form1(Form1Services services, QWidget *parent = nullptr);
    ~Form1() override;
    // Wires the controls, the menus and the clock to the parts: once, before Form_Load.
    void wire(const Form1Parts &parts);

    // Start-up and shutdown. The load starts the first settings fetch and
    // returns; the steps after the fetch (the guide page, the clock, the tray
    // icon) run when it has ended.
    void Form_Load();
    void Form_QueryUnload();
    void Form_Unload();

    // Members the other windows use.
    qint16 nshow = 0;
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

    // Where the window is centred on a screen of this size, in twips.
    static QPoint CentredPlaceTwips(double screenWidthTwips, double screenHeightTwips);
    static constexpr int WidthTwips = 5235;
    static constexpr int HeightTwips = 4215;

    // The hidden window that owns the tray and channel menus.
    fmenu *Menus() const { return fmenu_.get(); }
    // The tray icon with its record, and the About window's loader.
    modSystray *Systray() const { return systray_.get(); }
    Form2Loader *About() const { return about_.get(); }
    Tray *TrayIcon() const { return tray_.get(); }
    bool IsLoaded() const { return loaded_; }     // the start-up steps have all run
    bool IsUnloaded() const { return unloaded_; }

    // FmenuHost
    void showMainWindow() override;
    void showAbout() override;
    void exitProgram() override;

    // Controls.
    HotSpot *Image2, *Image3, *img_play, *img_stop, *voldot, *Image1, *Image4;
    QLabel *Label5, *Label6, *Label8;
    QLabel *P_b1, *P_b2, *Picture1;
    ButtonEx *ButtonEx1;
    LazyPageView *WebBrowser1;
    QWidget *Line1;
    QTimer *Timerini;

signals:
    // F6: the keyboard asks for the notice pop-up, where one is up.
    void NoticeKeyboardRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    void setVisible(bool visible) override;

private:
    void Form_LoadAfterFetch();
    void buildControls();
    void wireControls();
    // What a screen reader is told of each control, and the keyboard's way round them.
    void nameControls();
    void orderTabStops();
    // The window's keys, wherever its focus is; false for a key it leaves alone.
    bool handleKey(const QKeyEvent &event);
    void openChannelMenuBelowButton();
    void openTrayMenuAtWindow();
    void showContactBox();
    // What changed on the window, said by a screen reader while it is up.
    void sayStatus(const QString &text);
    void sayTitle(const QString &text);
    // SettingsView
    void setStatus(const QString &text) override;
    void navigateGuide(const QString &GuidePageUrl) override;
    // PlaybackView
    void setPlayMark(bool lit) override;
    void setStopMark(bool lit) override;
    void setLabel5(const QString &text) override;
    void setLabel6(const QString &text) override;
    void setLabel8(const QString &text) override;
    void setChannelLook(const QString &skinUpFile, const QString &skinOverFile, const QString &tip) override;

    // Where the icon is, so that the window is never left without a way out:
    // with none, the hide mark ends the program.
    bool hideLeavesAWayBack() const;
    void describeHideMark();
    // Asks for the keyboard again while the window, shown, has not got it.
    void activateAgain(int checksLeft);

    Form1Services services_;
    std::unique_ptr<Form2Loader> about_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<modSystray> systray_;
    // The parts, from wire() on.
    RemoteSettings *settings_ = nullptr;
    PlaybackController *playback_ = nullptr;
    VolumeKnob *knob_ = nullptr;
    RefreshClock *clock_ = nullptr;
    QPixmap background_;
    std::unique_ptr<fmenu> fmenu_;
    bool loaded_ = false;
    bool unloaded_ = false;
    std::optional<QPoint> dragOffset_;
    // Where the user left the window when it was last hidden: it reopens there.
    std::optional<QPoint> lastPlace_;
    // The screen reader's voices: the status line (at most once a second,
    // the latest one last) and each new title.
    Announcer *statusVoice_ = nullptr;
    Announcer *titleVoice_ = nullptr;
    QString lastTitle_;
};
