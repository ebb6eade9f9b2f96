#include "platform/desktop/Tray.h"

#include <QCoreApplication>
#include <QWheelEvent>

Tray::Tray(QObject *parent)
    : QObject(parent)
    , m_icon(new QSystemTrayIcon(this))
{
    // No context menu on purpose: with one set, Qt pops it up by itself on a
    // right press. The right press is reported instead, and the main window
    // pops its own tray menu at the pointer.
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (const int n = mouseMessageFor(reason))
            emit mouseMessage(n);
    });
    // The icon reports no wheel of its own. On X11 it is a small window of
    // the toolkit's, docked in the notification area, and the wheel's events
    // reach it like any widget's: they are picked out here.
    QCoreApplication::instance()->installEventFilter(this);
}

bool Tray::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched->inherits("QSystemTrayIconSys") && m_icon->isVisible()) {
        const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
        emit wheel(delta.y() != 0 ? delta.y() : -delta.x());
        return true;
    }
    return QObject::eventFilter(watched, event);
}

Tray::~Tray()
{
    m_icon->hide();
}

void Tray::show(const QIcon &icon, const QString &tip)
{
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
    m_icon->show();
}

void Tray::remove()
{
    m_icon->hide();
}

bool Tray::isShown() const
{
    return m_icon->isVisible();
}

bool Tray::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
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
