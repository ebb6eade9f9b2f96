#pragma once
// Modal message boxes. The logic asks its questions through this interface so
// that tests can answer them without a person at the keyboard.
#include <QString>

class QWidget;

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information };
enum class MsgAnswer { OK, Cancel, Abort, Retry, Ignore };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Blocks until answered. The first button of each set is the default.
    virtual MsgAnswer ask(const QString &text, const QString &title, MsgButtons buttons,
                          MsgIcon icon = MsgIcon::None, QWidget *owner = nullptr) = 0;
};

// Real boxes: QMessageBox, modal, on the user-interface thread.
class QtMessageBoxes final : public MessageBoxes {
public:
    MsgAnswer ask(const QString &text, const QString &title, MsgButtons buttons,
                  MsgIcon icon = MsgIcon::None, QWidget *owner = nullptr) override;
};
