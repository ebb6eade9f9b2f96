#include "platform/desktop/MessageBox.h"

#include <QMessageBox>

void QtMessageBoxes::setOwner(QWidget *owner)
{
    owner_ = owner;
}

MsgAnswer QtMessageBoxes::ask(const QString &text, const QString &title, MsgButtons buttons,
                              MsgIcon icon, QWidget *owner)
{
    QMessageBox box(icon == MsgIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                    title, text, QMessageBox::NoButton, owner ? owner : owner_);
    // A box modal to the whole program would block every other window of
    // it, the tray icon's too: its clicks would be lost, its menu would not
    // open, and nothing but an answer would lead out.
    box.setWindowModality(Qt::WindowModal);
    switch (buttons) {
    case MsgButtons::OK:
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MsgButtons::OKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case MsgButtons::AbortRetryIgnore:
        box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        box.setDefaultButton(QMessageBox::Abort);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Cancel: return MsgAnswer::Cancel;
    case QMessageBox::Abort: return MsgAnswer::Abort;
    case QMessageBox::Retry: return MsgAnswer::Retry;
    case QMessageBox::Ignore: return MsgAnswer::Ignore;
    case QMessageBox::Ok: return MsgAnswer::OK;
    default:
        // Closing the box by Escape or its close button counts as its escape answer.
        return buttons == MsgButtons::OK ? MsgAnswer::OK
             : buttons == MsgButtons::OKCancel ? MsgAnswer::Cancel : MsgAnswer::Abort;
    }
}
