#include "platform/desktop/Tray.h"

#include "platform/desktop/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {
// The first look at the panel, when the icon is first shown, waits this long
// at most; later changes arrive as the bus reports them.
constexpr int HostCheckMs = 1000;

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
} // namespace

Tray::Tray(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , sni_(new StatusNotifierItem(bus, this))
{
    connect(sni_, &StatusNotifierItem::mouseMessage, this, &Tray::mouseMessage);
    connect(sni_, &StatusNotifierItem::wheel, this, &Tray::wheel);
    connect(sni_, &StatusNotifierItem::hostPresenceChanged, this, &Tray::place);
    // Known from the start, so that the toolkit is never asked about its own
    // tray (see makeXEmbedIcon) while such a panel is there.
    sni_->checkHost(HostCheckMs);
}

Tray::~Tray()
{
    if (xembed_)
        xembed_->hide();
}

void Tray::makeXEmbedIcon()
{
    // Made only while no panel for status notifier items is there: the
    // toolkit decides once, when its first icon is made, whether its icons
    // are XEmbed windows or items of its own on the bus, and those would
    // stand beside ours.
    xembed_ = new QSystemTrayIcon(this);
    // No context menu on purpose: with one set, Qt pops it up by itself on a
    // right press. The right press is reported instead, and the main window
    // pops its own tray menu at the pointer.
    connect(xembed_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (const int n = mouseMessageFor(reason))
            emit mouseMessage(n);
    });
    // The icon reports no wheel of its own, nor a middle double click. On X11
    // it is a small window of the toolkit's, docked in the notification area,
    // and those events reach it like any widget's: they are picked out here.
    QCoreApplication::instance()->installEventFilter(this);
}

bool Tray::eventFilter(QObject *watched, QEvent *event)
{
    // A second middle press within the double-click time reaches the icon as
    // a double click, which the toolkit reports for the left button only:
    // it is a press like any other (play, then stop), not a lost click.
    if (event->type() == QEvent::MouseButtonDblClick && xembed_ && watched->inherits("QSystemTrayIconSys")
        && static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton) {
        emit mouseMessage(MiddleButtonDown);
        return true;
    }
    if (event->type() == QEvent::Wheel && xembed_ && watched->inherits("QSystemTrayIconSys") && xembed_->isVisible()) {
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        emit wheel(delta.y() != 0 ? delta.y() : -delta.x());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Tray::setMenu(QMenu *menu)
{
    sni_->setMenu(menu);
}

void Tray::show(const QIcon &icon, const QString &tip)
{
    icon_ = icon;
    tip_ = tip;
    shown_ = true;
    sni_->setIcon(icon);
    sni_->setToolTip(tip);
    // Offered on the bus whatever is there now: a watcher that comes later
    // finds it.
    sni_->publish();
    sni_->checkHost(HostCheckMs);
    place();
}

void Tray::remove()
{
    shown_ = false;
    sni_->withdraw();
    place();
}

void Tray::place()
{
    const bool xembed = shown_ && !sni_->hostPresent() && onX11();
    if (xembed && !xembed_)
        makeXEmbedIcon();
    if (!xembed_)
        return;
    if (xembed) {
        xembed_->setIcon(icon_);
        xembed_->setToolTip(tip_);
        xembed_->show();
    } else {
        xembed_->hide();
    }
}

bool Tray::usesStatusNotifier() const
{
    return shown_ && sni_->hostPresent();
}

bool Tray::hostPresent() const
{
    if (sni_->hostPresent())
        return true;
    // Asked only now, with no such panel there (see makeXEmbedIcon).
    return onX11() && QSystemTrayIcon::isSystemTrayAvailable();
}

int Tray::mouseMessageFor(QSystemTrayIcon::ActivationReason reason)
{
    // A double click arrives as Trigger, then DoubleClick: the press toggles
    // the window once and the double click itself is ignored by the receiver.
    switch (reason) {
    case QSystemTrayIcon::Trigger: return LeftButtonDown;
    case QSystemTrayIcon::DoubleClick: return LeftButtonDoubleClick;
    case QSystemTrayIcon::Context: return RightButtonDown;
    case QSystemTrayIcon::MiddleClick: return MiddleButtonDown;
    case QSystemTrayIcon::Unknown: break;
    }
    return 0;
}
