/*
 * Moves one overlay widget to wherever the focus is. Two inputs drive it: the application's
 * focusChanged signal, and an application-wide event filter that records whether the window last
 * had a key or a mouse press. Both end in follow(), which shows the frame at the place stored for
 * the focused widget, or hides it when there is none.
 */
#include "platform/desktop/FocusMark.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

FocusMark::FocusMark(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("FocusMark"));
    // Presses go through the frame to the control below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
    // Keys and presses anywhere in the window, its controls included.
    qApp->installEventFilter(this);
}

void FocusMark::setPlace(QWidget *widget, const QRect &place)
{
    // A second call for the same widget replaces its place; follow() then moves a frame already
    // shown.
    places_.insert(widget, place);
    follow();
}

bool FocusMark::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    // The filter sees the events of all the program's windows, so those of others are passed over.
    if (!widget || widget->window() != window())
        return false;
    const bool keyboard = type == QEvent::KeyPress;
    if (keyboard != keyboardUsed_) {
        keyboardUsed_ = keyboard;
        follow();
    }
    // The event is only observed and still reaches its widget.
    return false;
}

void FocusMark::follow()
{
    QWidget *focused = QApplication::focusWidget();
    const auto place = places_.constFind(focused);
    if (!keyboardUsed_ || place == places_.cend() || !focused->isVisible()) {
        hide();
        return;
    }
    setGeometry(*place);
    raise();
    show();
    update();
}

void FocusMark::paintEvent(QPaintEvent *)
{
    // Every other pixel of the outline, light over dark: seen on any part of
    // the skin.
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    for (int x = r.left(); x <= r.right(); ++x) {
        for (const int y : {r.top(), r.bottom()}) {
            painter.setPen((x + y) % 2 ? QColor(255, 255, 255) : QColor(0, 0, 0));
            painter.drawPoint(x, y);
        }
    }
    // The corners were drawn with the rows above, so the columns leave them out.
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        for (const int x : {r.left(), r.right()}) {
            painter.setPen((x + y) % 2 ? QColor(255, 255, 255) : QColor(0, 0, 0));
            painter.drawPoint(x, y);
        }
    }
}
