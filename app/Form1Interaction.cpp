// Form1's own interaction: the tray icon's notifications, the hot spots on the
// skin, the volume knob, the channel button and the requests of the menus.
#include "Form1.h"

#include "ButtonEx.h"
#include "Picture.h"
#include "Form2.h"
#include "HotSpot.h"
#include "MediaPlayer.h"
#include "MessageBox.h"
#include "PageView.h"
#include "PlaybackController.h"
#include "RefreshClock.h"
#include "Rounding.h"
#include "Tray.h"
#include "VolumeKnob.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

namespace {
// The business line shown by the title strip's contact box.
const QString BusinessPhone = QStringLiteral("010-8888 6666");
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
            move(QCursor::pos() - *dragOffset_);
        else
            dragOffset_.reset();
    });
    connect(voldot, &HotSpot::MouseMove, this, &Form1::voldot_MouseMove);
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
            show();
            raise();
            activateWindow();
            nshow = 1;
        } else {
            hide();
            nshow = 0;
        }
    } else if (n == Tray::RightButtonDown) {
        fmenu_->menu()->popup(QCursor::pos());
    }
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
    services_.boxes.ask(QStringLiteral("Lumo电台业务合作.电话：") + BusinessPhone, QStringLiteral("INFO"),
                        MsgButtons::OK, MsgIcon::Information, this);
}

void Form1::Image3_Click()
{
    hide();
    nshow = 0;
}

void Form1::Image4_Click()
{
    WebBrowser1->Refresh();
}

void Form1::voldot_MouseMove(int button, int, float, float)
{
    if (button != 1)
        return;
    CursorPos = QCursor::pos();
    const std::optional<int> left = KnobLeftFor(button, CursorPos.x(), LeftTwips());
    if (!left)
        return;
    voldot->move(*left, voldot->y());
    services_.A1.setVolume(VolumeForKnob(*left));
    voldot->setToolTip(QStringLiteral("音量:") + QString::number(services_.A1.volume()));
}

void Form1::setChannelSkins(const QString &skinUpFile, const QString &skinOverFile)
{
    ButtonEx1->setSkinUp(LoadPicture(skinUpFile));
    ButtonEx1->setSkinOver(LoadPicture(skinOverFile));
}

void Form1::setChannelToolTip(const QString &tip)
{
    ButtonEx1->setToolTip(tip);
}

void Form1::showMainWindow()
{
    show();
    raise();
    nshow = 1;
}

void Form1::showAbout()
{
    // From the brand mark and from the tray menu alike: the main window takes
    // no input until the About window closes and gives it back.
    Form2::SetMainWindow(this);
    Form2 *about = Form2::Load();
    about->show();
    about->raise();
    setEnabled(false);
}
