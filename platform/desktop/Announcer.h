#pragma once
// Says a short message through the screen reader: what a person who sees the
// window reads off it as it changes (the status line, a new title). Orca, as
// the desktops ship it, speaks a notification when it appears, and no change
// of a label's text or name that this toolkit sends; so the announcer is a
// notification of its window that is never drawn, named by the message, and
// each message is it appearing anew. Every spoken change of the program goes
// through one of these.
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

class Announcer final : public QWidget {
    Q_OBJECT
public:
    // A part of `window`, hidden: it takes no room, focus or input. With a
    // spacing, messages that come faster (a buffering percentage ticking)
    // are said at most once per spacing, the latest one when it ends.
    Announcer(const QString &name, QWidget *window, int spacingMs = 0);

    // The message, said now (or at the end of the spacing) if a screen
    // reader listens.
    void say(const QString &message);
    // What was said last.
    QString message() const { return message_; }

private:
    void sayNow();

    int spacingMs_;
    QString message_;
    QString pending_;
    QElapsedTimer lastSaid_;
    QTimer wait_;
};
