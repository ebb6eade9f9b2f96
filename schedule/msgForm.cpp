#include "msgForm.h"

#include "AppPaths.h"
#include "CursorFile.h"
#include "Fonts.h"
#include "NoticeLogic.h"
#include "Rounding.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// Waits while the rest of the program keeps running: other windows' timers
// (the refresh clock) and clicks are handled between the fade steps.
void WaitHandlingEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget *MakeHotSpot(QWidget *parent, const char *name, const QRect &place)
{
    auto *spot = new QWidget(parent);
    spot->setObjectName(QLatin1String(name));
    spot->setGeometry(place);
    return spot;
}

} // namespace

msgForm::msgForm(PlayerState &state, AddressOpener &opener, MessageBoxes &boxes,
                 std::function<void()> wldtClick, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint),
      state_(state), opener_(opener), boxes_(boxes), wldtClick_(std::move(wldtClick)),
      fadeWait_(WaitHandlingEvents)
{
    setObjectName(QStringLiteral("msgForm"));
    setWindowTitle(QStringLiteral("msgForm")); // never shown: the window has no title bar
    setFixedSize(288, 168); // 4320 x 2520 twips
    setAttribute(Qt::WA_ShowWithoutActivating); // a notice must not take the keyboard away
    setMouseTracking(true);
    back_ = QPixmap(ResFile(QStringLiteral("msgform_back.png")));

    Image2 = MakeHotSpot(this, "Image2", QRect(0, 0, 257, 25));
    Image3 = MakeHotSpot(this, "Image3", QRect(256, 0, 25, 25));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 40, 257, 105);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText); // the text comes from the station's server
    QFont font = SongFont(9);
    font.setUnderline(true);
    Label1->setFont(font);
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label1->setPalette(palette);
    Label1->setCursor(LoadCursorFromFile(ResFile(QStringLiteral("hand.cur")))
                          .value_or(QCursor(Qt::PointingHandCursor)));

    for (QWidget *w : {Image2, Image3, static_cast<QWidget *>(Label1)})
        w->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &msgForm::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &QTimer::timeout, this, &msgForm::Timer2_Timer);
}

void msgForm::setFadeWait(std::function<void(int ms)> wait)
{
    fadeWait_ = std::move(wait);
}

void msgForm::detach()
{
    detached_ = true;
    wldtClick_ = nullptr;
}

void msgForm::Form_Load()
{
    StayCount = 0;
    RevealStep = 5;
    FadeDelay = 20;
    StaySeconds = 30;
    Timer1->start(20);

    // 200 twips in from the right edge of the whole screen, the bottom on the
    // screen's bottom edge (over a panel, not above it).
    const QScreen *scr = QGuiApplication::primaryScreen();
    const QRect screenRect = scr ? scr->geometry() : QRect(0, 0, 1024, 768);
    const int margin = static_cast<int>(RoundHalfEven(200.0 / TwipsPerPixel));
    move(screenRect.right() + 1 - width() - margin, screenRect.bottom() + 1 - height());
    raise();

    // At first only the bottom row of pixels shows.
    RevealEdge = static_cast<qint16>(height() - 1);
    applyRevealBand();
}

void msgForm::applyRevealBand()
{
    setMask(QRegion(RevealBand(RevealEdge, width(), height())));
    update(); // the rows that just came into view have never been painted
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
    if (StayCount >= StaySeconds)
        Unload();
}

void msgForm::Label1_Click()
{
    // The action runs once per window: a second click on the text while the
    // window fades must not open the address or switch the channel again.
    if (!actionDone_ && !detached_) {
        actionDone_ = true;
        QPointer<msgForm> self(this);
        RunPopupAction(state_, opener_, wldtClick_);
        if (!self)
            return;
    }
    Unload();
}

void msgForm::Image2_MouseDown(Qt::MouseButton button, const QPoint &globalPos)
{
    if (button == Qt::LeftButton) {
        if (windowHandle() && windowHandle()->startSystemMove())
            return;
        // No window manager to move it: follow the pointer ourselves.
        dragging_ = true;
        dragStartGlobal_ = globalPos;
        dragStartPos_ = pos();
        return;
    }
    if (!detached_)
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
    pressedOn_ = nullptr;

    if (!FadeOut())
        return;
    if (!superseded_ && !detached_ && state_.NoticeShowing)
        state_.NoticeShowing = false;
    if (!detached_)
        emit unloaded();
    hide();
    deleteLater();
}

bool msgForm::FadeOut()
{
    QPointer<msgForm> self(this);
    const auto wait = fadeWait_; // a copy: the window may go away while it waits
    const int delay = FadeDelay;
    for (int alpha : FadeAlphas()) {
        setWindowOpacity(alpha / 255.0);
        QCoreApplication::processEvents();
        if (!self)
            return false;
        if (wait)
            wait(delay);
        if (!self)
            return false;
    }
    return true;
}

void msgForm::paintEvent(QPaintEvent *)
{
    if (back_.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, back_);
}

void msgForm::mouseMoveEvent(QMouseEvent *event)
{
    // Only the window's own surface: moves over the label or the strips do not count.
    if (!childAt(event->position().toPoint()))
        Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

void msgForm::closeEvent(QCloseEvent *event)
{
    // A close from outside (the window system) takes the same way out as the close mark.
    event->ignore();
    Unload();
}

bool msgForm::eventFilter(QObject *watched, QEvent *event)
{
    const bool hotSpot = watched == Image2 || watched == Image3 || watched == Label1;
    if (!hotSpot)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (watched == Image2) {
            if (me->button() == Qt::LeftButton) // the drag needs the press itself
                Image2_MouseDown(me->button(), me->globalPosition().toPoint());
            else
                later([this, b = me->button(), g = me->globalPosition().toPoint()] { Image2_MouseDown(b, g); });
            return true;
        }
        if (me->button() == Qt::LeftButton)
            pressedOn_ = watched;
        return true;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (watched == Image2 && dragging_ && (me->buttons() & Qt::LeftButton))
            move(dragStartPos_ + me->globalPosition().toPoint() - dragStartGlobal_);
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() != Qt::LeftButton)
            return true;
        if (watched == Image2) {
            dragging_ = false;
            return true;
        }
        // A click is a press and a release on the same spot.
        auto *spot = static_cast<QWidget *>(watched);
        const bool click = pressedOn_ == watched && spot->rect().contains(me->position().toPoint());
        pressedOn_ = nullptr;
        if (click) {
            if (watched == Label1)
                later([this] { Label1_Click(); });
            else
                later([this] { Image3_Click(); });
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void msgForm::later(std::function<void()> handler)
{
    // Handlers that may open a modal box or end in the window's deletion run
    // from the event loop, not from inside the mouse event of a child widget
    // that they might delete under Qt's feet.
    QTimer::singleShot(0, this, std::move(handler));
}
