#pragma once
// The main window's handle on the notice pop-up: loads msgForm on first use
// (running its load step), puts the text in and shows it. A window that is up
// only gets its text replaced; after it has closed the next show loads a fresh one.
#include "platform/desktop/AddressOpener.h"
#include "platform/desktop/MessageBox.h"
#include "schedule/NoticeLogic.h"
#include "core/PlayerState.h"
#include "schedule/msgForm.h"

#include <QList>
#include <QObject>
#include <QPointer>

class NoticePopup : public QObject {
    Q_OBJECT
public:
    NoticePopup(PlayerState &state, AddressOpener &opener, MessageBoxes &boxes, NetRadioSwitch &netRadio);
    // Takes every window it loaded with it, fading or not.
    ~NoticePopup() override;

    // Loads msgForm if it is not loaded, sets Label1 to text and shows it. The
    // caller sets PopupAction (and NoticeShowing for the notice of the day) first.
    void show(const QString &text);
    // The loaded window, or nullptr when none is loaded.
    msgForm *form() const;

private:
    PlayerState &state_;
    AddressOpener &opener_;
    MessageBoxes &boxes_;
    NetRadioSwitch &netRadio_;
    QPointer<msgForm> form_;
    QList<QPointer<msgForm>> loaded_; // form_ and any window still fading out
};
