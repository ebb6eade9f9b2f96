#include "schedule/NoticePopup.h"

#include <QLabel>

NoticePopup::NoticePopup(PlayerState &state, AddressOpener &opener, MessageBoxes &boxes,
                         NetRadioSwitch &netRadio)
    : state_(state), opener_(opener), boxes_(boxes), netRadio_(netRadio)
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
        auto *form = new msgForm(state_, opener_, boxes_, netRadio_);
        connect(form, &msgForm::unloaded, this, [this, form] {
            if (form_ == form)
                form_ = nullptr;
        });
        loaded_.removeAll(nullptr);
        loaded_.append(form);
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
