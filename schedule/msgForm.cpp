#include "schedule/msgForm.h"

#include "platform/desktop/AccessibleControls.h"
#include "platform/desktop/AppPaths.h"
#include "platform/desktop/CursorFile.h"
#include "platform/desktop/FocusMark.h"
#include "platform/desktop/Fonts.h"
#include "platform/desktop/HotSpot.h"
#include "platform/desktop/LayerSurface.h"
#include "schedule/NoticeLogic.h"
#include "platform/desktop/Rounding.h"
#include "platform/desktop/ScreenPlace.h"
#include "platform/desktop/X11Window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

msgForm::msgForm(MessageBoxes &boxes, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint), boxes_(boxes)
{
    setObjectName(QStringLiteral("msgForm"));
    // No title bar shows it, but task lists and window switchers may.
    setWindowTitle(QStringLiteral("Lumo网络电台通知"));
    setFixedSize(288, 168); // 4320 x 2520 twips
    setAttribute(Qt::WA_ShowWithoutActivating); // a notice must not take the keyboard away
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // On X11 the notice is drawn past the window manager (override-redirect):
        // a managed window would be placed by the manager (sway's centres it),
        // given the focus or a task-bar entry, and offered the focus when the
        // main window goes (mutter aborts when the notice refuses it). Nor is
        // it a tool window, which Qt makes transient for its unmapped group
        // leader. Where X runs under a compositor (Xwayland) the window's shape
        // is not honoured: the part not yet revealed is drawn transparent.
        bypassesWindowManager_ = true;
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
                       | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    setMouseTracking(true);
    back_ = ResPixmap(QStringLiteral("msgform_back.png"));

    Image2 = new HotSpot(QStringLiteral("Image2"), QRect(0, 0, 257, 25), this);
    Image3 = new HotSpot(QStringLiteral("Image3"), QRect(256, 0, 25, 25), this);
    Image3->setClickButtons(Qt::LeftButton);

    Label1 = new HotSpot(QStringLiteral("Label1"), QRect(16, 40, 257, 105), this);
    Label1->setClickButtons(Qt::LeftButton);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText); // the text comes from the station's server
    QFont font = SongFont(9);
    font.setUnderline(true);
    Label1->setFont(font);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label1->setPalette(palette);
    Label1->setCursor(HandCursor());

    // The drag needs the press itself. Everything else runs from the event
    // loop, not inside a child's mouse event: a contact box is modal, and a
    // click ends in the window's unload.
    connect(Image2, &HotSpot::MouseDown, this, [this](int button, int shift, float x, float y) {
        if (button == 1)
            Image2_MouseDown(button, shift, x, y);
    });
    connect(Image2, &HotSpot::MouseDown, this, [this](int button, int shift, float x, float y) {
        if (button != 1)
            Image2_MouseDown(button, shift, x, y);
    }, Qt::QueuedConnection);
    connect(Image2, &HotSpot::MouseMove, this, [this](int button, int, float x, float y) {
        if (dragging_ && (button & 1))
            move(pos() + (QPointF(x, y) - dragHold_).toPoint());
    });
    connect(Image3, &HotSpot::Click, this, &msgForm::Image3_Click, Qt::QueuedConnection);
    connect(Label1, &HotSpot::Click, this, &msgForm::Label1_Click, Qt::QueuedConnection);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &msgForm::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &msgForm::Timer2_Timer);
    // The fade is a timer too, so the rest of the program (the refresh clock,
    // clicks, other windows) keeps running between its steps.
    FadeTimer = new QTimer(this);
    FadeTimer->setObjectName(QStringLiteral("FadeTimer"));
    connect(FadeTimer, &QTimer::timeout, this, &msgForm::FadeTimer_Timer);

    nameControls();

    if (LayerSurface::available()) {
        layer_ = new LayerSurface(this, this);
        // Shown, as far as the program is concerned, but drawn only on the layer.
        setAttribute(Qt::WA_DontShowOnScreen);
        connect(layer_, &LayerSurface::closedByCompositor, this, &msgForm::Unload);
    }
}

void msgForm::nameControls()
{
    // A notification: a screen reader says it as it appears, its text as
    // the description (NoticePopup keeps it with the text).
    Accessible::MarkWindow(this, QAccessible::Notification);
    Image2->setAccessibleName(QStringLiteral("标题栏"));
    Image3->setAccessibleName(QStringLiteral("关闭"));
    // Pressed from the event loop, as the clicks are: a press may end in a
    // modal box or in the window's unload.
    const auto later = [this](void (msgForm::*handler)()) {
        return [this, handler] { QMetaObject::invokeMethod(this, handler, Qt::QueuedConnection); };
    };
    Label1->makeButton(later(&msgForm::Label1_Click), QAccessible::Link);
    Image3->makeButton(later(&msgForm::Image3_Click));
    Image2->makeButton([this] {
        QMetaObject::invokeMethod(this, [this] { Image2_MouseDown(2, 0, 0, 0); }, Qt::QueuedConnection);
    });
    setTabOrder(Label1, Image3);
    setTabOrder(Image3, Image2);
    auto *focusMark = new FocusMark(this);
    for (QWidget *stop : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Image3), static_cast<QWidget *>(Image2)})
        focusMark->setPlace(stop, stop->geometry().adjusted(-2, -2, 2, 2).intersected(rect()));
}

void msgForm::takeKeyboard()
{
    if (unloading_)
        return;
    // Drawn past the window manager, the notice never asks for the keyboard
    // by itself (and Qt refuses to activate a window that accepts none): the
    // user's key does.
    if (bypassesWindowManager_ && windowHandle())
        windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    raise();
    activateWindow();
    Label1->setFocus(Qt::OtherFocusReason);
}

void msgForm::keyPressEvent(QKeyEvent *event)
{
    // Escape is the keyboard's close mark.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Unload();
        return;
    }
    QWidget::keyPressEvent(event);
}

void msgForm::Form_Load()
{
    StayCount = 0;
    RevealStep = 5;
    FadeDelay = 20;
    StaySeconds = 30;
    Timer1->start(20);

    // 200 twips in from the right edge of the screen's work area, the bottom on
    // its bottom edge: above a bottom panel and clear of the tray, not over them.
    const QScreen *scr = QGuiApplication::primaryScreen();
    const QRect area = scr ? scr->availableGeometry() : QRect(0, 0, 1024, 768);
    const int margin = static_cast<int>(RoundHalfEven(200.0 / TwipsPerPixel));
    rightMargin_ = margin;
    move(BottomRightPlace(area, size(), margin));
    raise();

    // At first only the bottom row of pixels shows.
    RevealEdge = static_cast<qint16>(height() - 1);
    applyRevealBand();
}

void msgForm::applyRevealBand()
{
    setMask(QRegion(RevealBand(RevealEdge, width(), height())));
    update(); // the rows that just came into view have never been painted
    if (layer_)
        layer_->draw(RevealEdge, windowOpacity());
}

void msgForm::applyOpacity(double opacity)
{
    setWindowOpacity(opacity);
    if (layer_)
        layer_->draw(RevealEdge, opacity);
}

void msgForm::Timer1_Timer()
{
    if (unloading_)
        return;
    RevealEdge = static_cast<qint16>(RevealEdge - RevealStep);
    if (RevealEdge <= 0) {
        Timer1->stop();
        if (StaySeconds != 0)
            Timer2->start(1000);
    }
    applyRevealBand();
}

void msgForm::Timer2_Timer()
{
    if (unloading_)
        return;
    StayCount = static_cast<qint16>(StayCount + 1);
    if (layer_)
        layer_->draw(RevealEdge, windowOpacity()); // a later notice's text
    if (StayCount >= StaySeconds)
        Unload();
}

void msgForm::Label1_Click()
{
    // The action runs once per window: a second click on the text while the
    // window fades must not open the address or switch the channel again.
    if (!actionDone_) {
        actionDone_ = true;
        emit TextClicked();
    }
    Unload();
}

void msgForm::Image2_MouseDown(int button, int, float x, float y)
{
    dragging_ = false;
    if (button == 1) {
        if (!layer_ && !bypassesWindowManager_ && windowHandle() && windowHandle()->startSystemMove())
            return;
        // No window manager to move it (or none that moves this window):
        // follow the pointer ourselves.
        dragging_ = true;
        dragHold_ = QPointF(x, y);
        return;
    }
    boxes_.ask(ContactText(), QStringLiteral("INFO"), MsgButtons::OK, MsgIcon::Information, this);
}

void msgForm::Image3_Click()
{
    Unload();
}

void msgForm::Form_MouseMove()
{
    raise();
}

void msgForm::Unload()
{
    if (unloading_)
        return; // already fading: a second close would fade and delete twice
    unloading_ = true;
    Timer1->stop(); // the fade starts at the band reached so far
    Timer2->stop();
    StayCount = 0;
    dragging_ = false;

    FadeOut();
}

void msgForm::FadeOut()
{
    // The first step at once, then one every FadeDelay ms; FadeDelay after the
    // last step the unload ends.
    fadeStep_ = 0;
    applyOpacity(FadeAlphas().first() / 255.0);
    FadeTimer->start(FadeDelay);
}

void msgForm::FadeTimer_Timer()
{
    if (!unloading_ || !FadeTimer->isActive())
        return;
    const QVector<int> alphas = FadeAlphas();
    if (++fadeStep_ < alphas.size()) {
        applyOpacity(alphas.at(fadeStep_) / 255.0);
        return;
    }
    FadeTimer->stop();
    fadeEnded();
}

void msgForm::fadeEnded()
{
    emit unloaded();
    hide();
    deleteLater();
}

void msgForm::paintEvent(QPaintEvent *)
{
    if (back_.isNull())
        return;
    QPainter painter(this);
    // Only the band revealed so far: the rest stays transparent where the
    // window's shape is not honoured.
    painter.setClipRect(RevealBand(RevealEdge, width(), height()));
    painter.drawPixmap(0, 0, back_);
}

void msgForm::mouseMoveEvent(QMouseEvent *event)
{
    // Only the window's own surface: moves over the label or the strips do not count.
    if (!childAt(event->position().toPoint()))
        Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void msgForm::showEvent(QShowEvent *event)
{
    if (layer_ && !layer_->isOpen() && layer_->open(rightMargin_, layerBottomMargin()))
        layer_->draw(RevealEdge, windowOpacity());
    QWidget::showEvent(event);
}

int msgForm::layerBottomMargin()
{
    // KWin keeps a layer surface clear of other layer surfaces only, not of
    // Plasma's panels: the notice would cover the bottom panel. Plasma tells
    // Xwayland's clients where its panels are (the work area), and natively
    // nothing does.
    if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':')).contains(QLatin1String("KDE")))
        return 0;
    return X11WorkAreaBottomRows();
}

void msgForm::hideEvent(QHideEvent *event)
{
    if (layer_)
        layer_->close();
    QWidget::hideEvent(event);
}

void msgForm::moveEvent(QMoveEvent *event)
{
    // A drag of the title strip moves the layer surface by as much.
    if (layer_ && layer_->isOpen()) {
        const QPoint by = event->pos() - event->oldPos();
        layer_->moveBy(by.x(), by.y());
    }
    QWidget::moveEvent(event);
}

void msgForm::closeEvent(QCloseEvent *event)
{
    // A close from outside (the window system) takes the same way out as the close mark.
    event->ignore();
    Unload();
}
