#pragma once
// The main window's handle on the notice pop-up: loads msgForm on first use
// (running its load step), puts the text in and shows it. A window that is up
// only gets its text replaced; after it has closed the next show loads a fresh one.
#include "AddressOpener.h"
#include "MessageBox.h"
#include "PlayerState.h"
#include "msgForm.h"

#include <QObject>
#include <QPointer>
#include <functional>

class NoticePopup : public QObject {
    Q_OBJECT
public:
    NoticePopup(PlayerState &state, AddressOpener &opener, MessageBoxes &boxes,
                std::function<void()> wldtClick);
    ~NoticePopup() override;

    // Loads msgForm if it is not loaded, sets Label1 to text and shows it. The
    // caller sets PopupAction (and NoticeShowing for the notice of the day) first.
    void show(const QString &text);
    // The loaded window, or nullptr when none is loaded.
    msgForm *form() const;

    // The fade's wait for every window loaded from now on (tests count steps with it).
    void setFadeWait(std::function<void(int ms)> wait);

private:
    PlayerState &state_;
    AddressOpener &opener_;
    MessageBoxes &boxes_;
    std::function<void()> wldtClick_;
    std::function<void(int)> fadeWait_;
    QPointer<msgForm> form_;
};
