#pragma once
// Answers message boxes from a script, standing in for the person at the keyboard,
// and records what was asked.
#include "platform/desktop/MessageBox.h"

#include <QList>
#include <QStringList>

class ScriptedMessageBoxes final : public MessageBoxes {
public:
    struct Asked {
        QString text, title;
        MsgButtons buttons;
        MsgIcon icon;
    };
    // Answers in order; when the script runs out, the last answer repeats
    // (or the box's escape answer when the script was empty).
    QList<MsgAnswer> answers;
    QList<Asked> asked;

    MsgAnswer ask(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon,
                  QWidget * = nullptr) override
    {
        asked.append({text, title, buttons, icon});
        if (answers.isEmpty())
            return buttons == MsgButtons::OK ? MsgAnswer::OK
                 : buttons == MsgButtons::OKCancel ? MsgAnswer::Cancel : MsgAnswer::Abort;
        const qsizetype i = std::min<qsizetype>(asked.size() - 1, answers.size() - 1);
        return answers.at(i);
    }
};
