#pragma once
// A dotted frame around what has the keyboard focus in one window, for the
// person who moves about it with the keyboard: shown once a key is used there
// (Tab, an arrow, Space...), and gone again at the next mouse press, as
// desktops show their focus cues. The window's controls draw no focus of
// their own (the skinned channel button keeps its picture when focused).
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

class FocusMark : public QWidget {
    Q_OBJECT
public:
    // A child of `window`, laid over everything else in it.
    explicit FocusMark(QWidget *window);

    // Where the mark goes, in the window's coordinates, while `widget` (the
    // window itself or one of its controls) has the focus.
    void setPlace(QWidget *widget, const QRect &place);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QHash<QWidget *, QRect> places_;
    bool keyboardUsed_ = false;
};
