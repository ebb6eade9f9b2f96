// Form1's construction, start-up sequence and shutdown.
#include "app/Form1.h"

#include "platform/desktop/AccessibleControls.h"
#include "platform/desktop/AppPaths.h"
#include "controls/buttonex/ButtonEx.h"
#include "platform/desktop/CursorFile.h"
#include "platform/desktop/HotSpot.h"
#include "platform/media/MediaPlayer.h"
#include "controls/buttonex/Picture.h"
#include "platform/page/LazyPageView.h"
#include "playback/PlaybackController.h"
#include "settings/RemoteSettings.h"
#include "platform/desktop/Rounding.h"
#include "shell/Form2.h"
#include "platform/desktop/Tray.h"
#include "platform/download/ServerAddress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace {
const QString TrayTip = QStringLiteral("Lumo电台播放器");
} // namespace

Form1::Form1(Form1Services services, QWidget *parent)
    : QWidget(parent)
    , services_(services)
    , about_(std::make_unique<Form2Loader>(services.opener))
    , tray_(std::make_unique<Tray>())
    , systray_(std::make_unique<modSystray>(*tray_, *about_))
{
    buildControls();
}

Form1::~Form1() = default;

void Form1::wire(const Form1Parts &parts)
{
    settings_ = &parts.settings;
    playback_ = &parts.playback;
    knob_ = &parts.knob;
    clock_ = &parts.clock;
    fmenu_ = std::make_unique<fmenu>(*playback_, *this);
    // Panels that draw the menu themselves get the tray menu's items.
    tray_->setMenu(fmenu_->menu());
    wireControls();
}

void Form1::setStatus(const QString &text)
{
    // Centred while it fits; a longer line (a song title) keeps its beginning
    // in view, the way a centred line that wraps keeps its first line.
    Label5->setText(text);
    const bool fits = Label5->fontMetrics().horizontalAdvance(text) <= Label5->width();
    Label5->setAlignment((fits ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
}

void Form1::navigateGuide(const QString &GuidePageUrl)
{
    // The address came from the station's server: only a web page is shown.
    WebBrowser1->Navigate(ServerAddress(GuidePageUrl, ServerAddressUse::WebPage));
}

void Form1::setPlayMark(bool lit)
{
    img_play->setPixmap(lit ? P_b1->pixmap() : Picture1->pixmap());
    Accessible::SetLit(img_play, lit);
}

void Form1::setStopMark(bool lit)
{
    img_stop->setPixmap(lit ? P_b2->pixmap() : Picture1->pixmap());
    Accessible::SetLit(img_stop, lit);
}

void Form1::setLabel5(const QString &text)
{
    sayTitle(text);
    setStatus(text);
}

void Form1::setLabel6(const QString &text)
{
    sayStatus(text);
    Label6->setText(text);
    Label6->adjustSize();
}

void Form1::setLabel8(const QString &text)
{
    Label8->setText(text);
    Label8->adjustSize();
}

void Form1::setChannelLook(const QString &skinUpFile, const QString &skinOverFile, const QString &tip)
{
    ButtonEx1->setSkinUp(LoadPicture(skinUpFile));
    ButtonEx1->setSkinOver(LoadPicture(skinOverFile));
    ButtonEx1->setToolTip(tip);
    Accessible::NameChanged(ButtonEx1); // it is named by its tooltip
}

QPoint Form1::CentredPlaceTwips(double screenWidthTwips, double screenHeightTwips)
{
    return CentredTwips(screenWidthTwips, screenHeightTwips, WidthTwips, HeightTwips);
}

void Form1::Form_Load()
{
    // The settings' address, copy and the program's version were fixed when
    // the settings object was made, and no fetch has been made yet.
    nshow = 0;
    CursorHandle = LoadCursorFromFile(ResFile(QStringLiteral("eqnormal.cur")));
    if (CursorHandle)
        setCursor(*CursorHandle);
    services_.A1.setAutoStart(false);
    // The first fetch is bounded short: the tray icon waits for it.
    settings_->start([this] { Form_LoadAfterFetch(); });
}

void Form1::Form_LoadAfterFetch()
{
    navigateGuide(settings_->Station().GuidePageUrl);
    Timerini->start();

    // A window that a show request (a second launch, the media controls)
    // brought up during the fetch stays where it is, shown.
    const bool shownMeanwhile = nshow == 1 && isVisible();
    if (!shownMeanwhile) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            move(TwipsToPixels(CentredPlaceTwips(screen->geometry().width() * double(TwipsPerPixel),
                                                 screen->geometry().height() * double(TwipsPerPixel))));
        }
    }
    systray_->AddTrayIcon(this, TrayTip);
    if (shownMeanwhile) {
        // Left as the user asked for it.
    } else if (systray_->TrayAvailable()) {
        hide();
        nshow = 0;
    } else {
        // Without a notification area the window is the only way in.
        describeHideMark();
        show();
        nshow = 1;
    }
    services_.A1.setVolume(50);
    loaded_ = true;
}

void Form1::Form_QueryUnload()
{
    systray_->RemoveTrayIcon();
}

void Form1::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    Timerini->stop();
    if (CursorHandle) {
        unsetCursor();
        CursorHandle.reset();
    }
    services_.A1.close();
}

void Form1::exitProgram()
{
    // Whatever is under way ends with the program: a settings fetch, a play
    // request waiting for it. Nothing starts to play afterwards.
    playback_->shutdown();
    settings_->cancel();
    Form_QueryUnload();
    Form_Unload();
    // Not quit(): that asks every window to close first, and gives up when one
    // declines (a notice still fading, say), leaving the program running
    // without its tray icon.
    QCoreApplication::exit(0);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A close request from outside (session end, window manager) ends the program.
    event->accept();
    exitProgram();
}
