#include "schedule/NoticePopup.h"

#include "platform/desktop/AccessibleControls.h"

#include <QLabel>

NoticePopup::NoticePopup(MessageBoxes &boxes) : boxes_(boxes)
{
}

NoticePopup::~NoticePopup()
{
    for (const QPointer<msgForm> &form : std::as_const(loaded_))
        delete form.data();
}

void NoticePopup::show(const QString &text)
{
    if (!form_ || form_->isUnloading()) {
        // A window that is fading out is on its way to being unloaded; a new
        // notice gets a fresh window instead of being lost with the old one.
        if (form_)
            form_->setSuperseded();
        auto *form = new msgForm(boxes_);
        connect(form, &msgForm::TextClicked, this, &NoticePopup::Clicked);
        connect(form, &msgForm::unloaded, this, [this, form] {
            if (!form->isSuperseded())
                emit Closed();
            if (form_ == form)
                form_ = nullptr;
        });
        loaded_.removeAll(nullptr);
        loaded_.append(form);
        form_ = form;
        form->Form_Load();
    }
    form_->Label1->setText(text);
    // What a screen reader says with the notification.
    form_->setAccessibleDescription(text);
    if (form_->isVisible())
        Accessible::Appear(form_); // a new text in the window up: said as a new notice
    else
        form_->show(); // said as it appears
}

msgForm *NoticePopup::form() const
{
    return form_.data();
}
