#pragma once
// Modal message boxes. The logic asks its questions through this interface so
// that tests can answer them without a person at the keyboard.
#include "platform/desktop/MsgAnswer.h"

#include <QString>

class QWidget;

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Blocks until answered. The first button of each set is the default.
    virtual MsgAnswer ask(const QString &text, const QString &title, MsgButtons buttons,
                          MsgIcon icon = MsgIcon::None, QWidget *owner = nullptr) = 0;
};

// Real boxes: QMessageBox on the user-interface thread, modal to the window
// that asks (the main window when none is named), never to the whole
// program: the tray icon, its menu and the rest of the desktop's ways in
// (the media controls, a second launch) keep working while a question waits,
// and 退出 still ends the program. The question's own answer is unchanged:
// the caller still waits for it.
class QtMessageBoxes final : public MessageBoxes {
public:
    // The window a question without an owner of its own belongs to.
    void setOwner(QWidget *owner);
    MsgAnswer ask(const QString &text, const QString &title, MsgButtons buttons,
                  MsgIcon icon = MsgIcon::None, QWidget *owner = nullptr) override;

private:
    QWidget *owner_ = nullptr;
};
