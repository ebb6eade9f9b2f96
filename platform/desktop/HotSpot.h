#pragma once
// A transparent image area or label laid over a window's background picture:
// it may hold a picture or text, takes its own presses (they never reach the
// window behind it), and reports presses, moves and clicks the way the
// windows' handlers expect them (button and shift as bit sets, x and y in
// pixels). Every clickable area of the program's windows is one of these.
#include <QAccessible>
#include <QLabel>

#include <functional>

class HotSpot : public QLabel {
    Q_OBJECT
public:
    HotSpot(const QString &name, const QRect &place, QWidget *parent);

    // Buttons and keys as bit sets: 1 left, 2 right, 4 middle; 1 Shift, 2 Ctrl, 4 Alt.
    static int ButtonBits(Qt::MouseButtons buttons);
    static int ShiftBits(Qt::KeyboardModifiers modifiers);

    // The buttons whose press and release over the area make a Click; any by default.
    void setClickButtons(Qt::MouseButtons buttons) { clickButtons_ = buttons; }

    // The area as a button for the keyboard and a screen reader: a Tab stop
    // whose Space and Return, and a screen reader's press, run `press` (what
    // a click on it does). A screen reader is told it is a `role`.
    void makeButton(std::function<void()> press, QAccessible::Role role = QAccessible::Button);

signals:
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool pressed_ = false;
    Qt::MouseButtons clickButtons_ = Qt::AllButtons;
    std::function<void()> press_;
};
