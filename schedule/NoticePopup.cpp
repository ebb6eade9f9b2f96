#include "NoticePopup.h"

#include <QLabel>

NoticePopup::NoticePopup(PlayerState &state, AddressOpener &opener, MessageBoxes &boxes,
                         std::function<void()> wldtClick)
    : state_(state), opener_(opener), boxes_(boxes), wldtClick_(std::move(wldtClick))
{
}

NoticePopup::~NoticePopup()
{
    if (!form_)
        return;
    if (form_->isUnloading()) {
        // Its fade is running further up the stack: let it finish on its own.
        form_->detach();
        form_->deleteLater();
    } else {
        delete form_.data();
    }
}

void NoticePopup::show(const QString &text)
{
    if (!form_ || form_->isUnloading()) {
        // A window that is fading out is on its way to being unloaded; a new
        // notice gets a fresh window instead of being lost with the old one.
        if (form_)
            form_->setSuperseded();
        auto *form = new msgForm(state_, opener_, boxes_, wldtClick_);
        if (fadeWait_)
            form->setFadeWait(fadeWait_);
        connect(form, &msgForm::unloaded, this, [this, form] {
            if (form_ == form)
                form_ = nullptr;
        });
        form_ = form;
        form->Form_Load();
    }
    form_->Label1->setText(text);
    form_->show();
}

msgForm *NoticePopup::form() const
{
    return form_.data();
}

void NoticePopup::setFadeWait(std::function<void(int ms)> wait)
{
    fadeWait_ = std::move(wait);
}
