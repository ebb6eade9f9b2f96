#pragma once
// The notice pop-up as the program shows it: loads msgForm on first use
// (running its load step), puts the text in and shows it. A window that is up
// only gets its text replaced; after it has closed the next show loads a fresh
// one. What happens to the window (its text clicked, its closing) is reported
// as signals; what that means is the NoticeBoard's business.
#include "platform/desktop/MessageBox.h"
#include "schedule/NoticeBoard.h"
#include "schedule/msgForm.h"

#include <QList>
#include <QObject>
#include <QPointer>

class NoticePopup final : public QObject, public NoticeWindow {
    Q_OBJECT
public:
    explicit NoticePopup(MessageBoxes &boxes);
    // Takes every window it loaded with it, fading or not.
    ~NoticePopup() override;

    // Loads msgForm if it is not loaded, sets Label1 to text and shows it.
    void show(const QString &text) override;
    // The loaded window, or nullptr when none is loaded.
    msgForm *form() const;

signals:
    // The text of the window up was clicked (once per window).
    void Clicked();
    // The window up has closed: its fade has ended. A window that a newer one
    // replaced while it faded closes without a word.
    void Closed();

private:
    MessageBoxes &boxes_;
    QPointer<msgForm> form_;
    QList<QPointer<msgForm>> loaded_; // form_ and any window still fading out
};
