// Form1's own interaction: the tray icon's notifications, the hot spots on the
// skin, the volume knob, the channel button, the keyboard and the requests of
// the menus.
#include "app/Form1.h"

#include "controls/buttonex/ButtonEx.h"
#include "controls/buttonex/Picture.h"
#include "shell/Form2.h"
#include "platform/desktop/FocusMark.h"
#include "platform/desktop/HotSpot.h"
#include "platform/media/MediaPlayer.h"
#include "platform/desktop/MessageBox.h"
#include "platform/page/LazyPageView.h"
#include "playback/PlaybackController.h"
#include "settings/RefreshClock.h"
#include "platform/desktop/Rounding.h"
#include "platform/desktop/ScreenPlace.h"
#include "platform/desktop/X11Window.h"
#include "platform/desktop/Tray.h"
#include "playback/VolumeKnob.h"

#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

namespace {
// The business line shown by the title strip's contact box.
const QString BusinessPhone = QStringLiteral("010-8888 6666");
// The rows of the title strip, by which the borderless window is dragged.
constexpr int TitleStripHeight = 25;
} // namespace

void Form1::wireControls()
{
    connect(Timerini, &QTimer::timeout, this, &Form1::Timerini_Timer);
    connect(img_play, &HotSpot::MouseDown, this, &Form1::img_play_MouseDown);
    connect(img_stop, &HotSpot::MouseDown, this, &Form1::img_stop_MouseDown);
    connect(Image1, &HotSpot::Click, this, &Form1::Image1_Click);
    connect(Image2, &HotSpot::MouseDown, this, &Form1::Image2_MouseDown);
    connect(Image3, &HotSpot::Click, this, &Form1::Image3_Click);
    connect(Image4, &HotSpot::Click, this, &Form1::Image4_Click);
    connect(Image2, &HotSpot::MouseMove, this, [this](int button, int, float, float) {
        if (!dragOffset_)
            return;
        if (button & 1)
            move(KeepStripOnScreen(QRect(QCursor::pos() - *dragOffset_, size()), TitleStripHeight,
                                   AvailableScreenAreas()));
        else
            dragOffset_.reset();
    });
    // The elapsed time is read from the player only while the window is up.
    playback_->followDisplay(this);
    // Signs that a play request is coming: the media engine loads meanwhile.
    const auto prepare = [this] { services_.A1.prepare(); };
    connect(fmenu_->menu(), &QMenu::aboutToShow, this, prepare);
    connect(fmenu_->channel(), &QMenu::aboutToShow, this, prepare);
    img_play->setMouseTracking(true);
    connect(img_play, &HotSpot::MouseMove, this, prepare);
    nameControls();
    connect(ButtonEx1, &ButtonEx::MouseDown, this,
            [this](short button, short shift, float x, float y) { ButtonEx1_MouseDown(button, shift, x, y); });
}

void Form1::Timerini_Timer()
{
    clock_->tick();
}

void Form1::img_play_MouseDown(int button, int shift, float x, float y)
{
    playback_->img_play_MouseDown(button, shift, x, y);
}

void Form1::img_stop_MouseDown(int button, int shift, float x, float y)
{
    playback_->img_stop_MouseDown(button, shift, x, y);
}

void Form1::Form_MouseMove(int, int, float x, float)
{
    // The main window's scale is pixels, so x is the message number as it came.
    const auto n = RoundHalfEven(x);
    if (n == Tray::LeftButtonDown) {
        if (nshow == 0) {
            bringForward();
            nshow = 1;
        } else {
            lastPlace_ = pos();
            hide();
            nshow = 0;
        }
    } else if (n == Tray::RightButtonDown) {
        fmenu_->menu()->popup(QCursor::pos());
    } else if (n == Tray::MiddleButtonDown) {
        // What a tray radio's middle click does: play, or stop what plays.
        playback_->toggle();
    }
}

void Form1::Tray_Wheel(int eighths)
{
    knob_->turn(eighths);
}

void Form1::ButtonEx1_MouseDown(int, int, float, float)
{
    fmenu_->channel()->popup(QCursor::pos());
}

void Form1::Image1_Click()
{
    showAbout();
}

void Form1::Image2_MouseDown(int button, int, float, float)
{
    if (button == 1) {
        // Let the window system move the window with the pointer; without a
        // window manager that is refused, and the window follows the pointer itself.
        if (!(windowHandle() && windowHandle()->startSystemMove()))
            dragOffset_ = QCursor::pos() - pos();
        return;
    }
    showContactBox();
}

void Form1::showContactBox()
{
    services_.boxes.ask(QStringLiteral("Lumo电台业务合作.电话：") + BusinessPhone, QStringLiteral("INFO"),
                        MsgButtons::OK, MsgIcon::Information, this);
}

bool Form1::hideLeavesAWayBack() const
{
    return systray_->TrayAvailable();
}

void Form1::describeHideMark()
{
    // What the mark does now, where the pointer and a screen reader can tell.
    const bool hides = hideLeavesAWayBack();
    Image3->setToolTip(hides ? QString() : QStringLiteral("退出"));
    const QString name = hides ? QStringLiteral("隐藏") : QStringLiteral("退出");
    if (Image3->accessibleName() != name)
        Image3->setAccessibleName(name);
}

void Form1::Image3_Click()
{
    // With no notification area to show the icon, a hidden window could be
    // reached only by launching the player again: the mark ends it instead.
    if (!hideLeavesAWayBack()) {
        exitProgram();
        return;
    }
    lastPlace_ = pos();
    hide();
    nshow = 0;
}

void Form1::Image4_Click()
{
    WebBrowser1->Refresh();
}

void Form1::showMainWindow()
{
    bringForward();
    nshow = 1;
}

void Form1::bringForward()
{
    // Where the user last left it, within this session.
    const QRect place = lastPlace_ ? QRect(*lastPlace_, size()) : geometry();
    move(KeepStripOnScreen(place, TitleStripHeight, AvailableScreenAreas()));
    describeHideMark();
    show();
    raise();
    activateWindow();
    // The keyboard where it was left in the window, the play mark at first.
    QWidget *focused = focusWidget();
    (focused && focused != this ? focused : img_play)->setFocus(Qt::ActiveWindowFocusReason);
    // mutter refuses the focus to an Xwayland window whose surface it has
    // not matched yet (the first show of a session), while the X server, and
    // so Qt, go on giving the window the keyboard: for a short while after
    // the show, the window asks again whenever the window manager does not
    // call it active.
    activateAgain(15);
}

void Form1::activateAgain(int checksLeft)
{
    if (checksLeft <= 0)
        return;
    QTimer::singleShot(100, this, [this, checksLeft] {
        if (!isVisible() || nshow == 0)
            return;
        if (!X11WindowManagerCallsActive(this).value_or(isActiveWindow()))
            activateWindow();
        activateAgain(checksLeft - 1);
    });
}

void Form1::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        KeepX11WindowOutOfTaskList(this);
        NameX11Window(this);
    } else if (!visible && isVisible()) {
        ReleaseX11Focus(this);
    }
    QWidget::setVisible(visible);
}

bool Form1::handleKey(const QKeyEvent &event)
{
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ControlModifier && key == Qt::Key_Q) {
        exitProgram(); // as the tray menu's 退出
        return true;
    }
    if (key == Qt::Key_Menu || (modifiers == Qt::ShiftModifier && key == Qt::Key_F10)) {
        openTrayMenuAtWindow();
        return true;
    }
    if (modifiers == Qt::ControlModifier && key == Qt::Key_I) {
        showContactBox(); // the title strip's right button
        return true;
    }
    if (modifiers != Qt::NoModifier)
        return false;
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Play when nothing is requested, else stop.
        playback_->toggle();
        return true;
    case Qt::Key_Escape:
        // Hides, as the hide mark does where a notification area shows the
        // icon; never the end of the program on a key.
        lastPlace_ = pos();
        hide();
        nshow = 0;
        return true;
    case Qt::Key_F1:
        Image1_Click();
        return true;
    case Qt::Key_F5:
        Image4_Click();
        return true;
    case Qt::Key_F6:
        emit NoticeKeyboardRequested();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Down:
        knob_->step(-1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Up:
        knob_->step(1);
        return true;
    default:
        return false;
    }
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(*event))
        QWidget::keyPressEvent(event);
}

void Form1::openTrayMenuAtWindow()
{
    // Below the control with the focus, as a context menu opened from the
    // keyboard appears; the window's corner when none has it.
    const QWidget *at = focusWidget() && focusWidget() != this ? focusWidget() : nullptr;
    fmenu_->menu()->popup(at ? at->mapToGlobal(QPoint(0, at->height())) : mapToGlobal(QPoint(0, 0)));
}

void Form1::openChannelMenuBelowButton()
{
    fmenu_->channel()->popup(ButtonEx1->mapToGlobal(QPoint(0, ButtonEx1->height())));
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // The channel button with the focus: Space, Return or Down opens its menu
    // below it; the window's other keys still work there.
    if (watched == ButtonEx1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            openChannelMenuBelowButton();
            return true;
        }
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return handleKey(*static_cast<QKeyEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::moveEvent(QMoveEvent *event)
{
    // However it was moved (the window system's drag, a program), the title
    // strip stays where the pointer can catch it.
    const QPoint place = KeepStripOnScreen(geometry(), TitleStripHeight, AvailableScreenAreas());
    if (place != pos())
        QTimer::singleShot(0, this, [this] {
            move(KeepStripOnScreen(geometry(), TitleStripHeight, AvailableScreenAreas()));
        });
    QWidget::moveEvent(event);
}

void Form1::showAbout()
{
    // From the brand mark and from the tray menu alike: the main window takes
    // no input until the About window closes and gives it back.
    about_->SetMainWindow(this);
    Form2 *about = about_->Load();
    about->show();
    about->raise();
    about->activateWindow(); // so that Escape closes it
    setEnabled(false);
}
