#include "platform/desktop/Announcer.h"

#include "platform/desktop/AccessibleControls.h"

#include <QAccessible>

Announcer::Announcer(const QString &name, QWidget *window, int spacingMs) : QWidget(window), spacingMs_(spacingMs)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(QRect()); // nowhere on the window
    hide();
    Accessible::MarkWindow(this, QAccessible::Notification);
    wait_.setSingleShot(true);
    connect(&wait_, &QTimer::timeout, this, &Announcer::sayNow);
}

void Announcer::say(const QString &message)
{
    pending_ = message;
    if (wait_.isActive())
        return;
    const qint64 since = lastSaid_.isValid() ? lastSaid_.elapsed() : spacingMs_;
    if (since >= spacingMs_)
        sayNow();
    else
        wait_.start(int(spacingMs_ - since));
}

void Announcer::sayNow()
{
    // What came between (and gave way) was never said: the listener last
    // heard this very message.
    if (lastSaid_.isValid() && pending_ == message_)
        return;
    message_ = pending_;
    lastSaid_.start();
    setAccessibleName(message_);
    Accessible::Appear(this);
}
