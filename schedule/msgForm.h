#pragma once
// The notice pop-up: a small borderless window that slides in at the bottom
// right of the screen, stays 30 seconds and fades out. Callers (NoticePopup)
// load it, set Label1 and show it; a click on the text starts the net-radio
// channel or opens the notice's web address, then the window closes itself.
#include "AddressOpener.h"
#include "MessageBox.h"
#include "PlayerState.h"

#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

class msgForm : public QWidget {
    Q_OBJECT
public:
    msgForm(PlayerState &state, AddressOpener &opener, MessageBoxes &boxes,
            std::function<void()> wldtClick, QWidget *parent = nullptr);

    // How the fade waits FadeDelay ms between its steps. The default keeps
    // handling events while it waits; tests count steps without sleeping.
    void setFadeWait(std::function<void(int ms)> wait);

    // The load step: timers, place at the bottom right, first pixel row visible.
    void Form_Load();

    // Handlers (also reached through the mouse and the timers).
    void Timer1_Timer();  // reveal: 5 more rows per tick
    void Timer2_Timer();  // stay: close after StaySeconds ticks
    void Label1_Click();
    void Image2_MouseDown(Qt::MouseButton button, const QPoint &globalPos);
    void Image3_Click();
    void Form_MouseMove();

    // Closes the window: fade, clear NoticeShowing, emit unloaded(), then the
    // object deletes itself. A close that arrives while the fade runs is ignored.
    void Unload();
    bool isUnloading() const { return unloading_; }

    // A newer pop-up has replaced this one while it was fading: leave NoticeShowing alone.
    void setSuperseded() { superseded_ = true; }
    // The owner is going away while this window still fades: from now on it
    // touches nothing but itself.
    void detach();

    qint16 RevealEdge = 0;
    qint16 RevealStep = 5;
    qint16 FadeDelay = 20;
    qint16 StayCount = 0;
    qint16 StaySeconds = 30;

    QWidget *Image2 = nullptr; // drag strip over the title
    QWidget *Image3 = nullptr; // close mark
    QLabel *Label1 = nullptr;  // the text
    QTimer *Timer1 = nullptr;  // reveal, 20 ms
    QTimer *Timer2 = nullptr;  // stay, 1000 ms

signals:
    // The unload has finished (after the fade); the object goes away right after.
    void unloaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyRevealBand();
    bool FadeOut(); // false when the window went away while fading
    void later(std::function<void()> handler);

    PlayerState &state_;
    AddressOpener &opener_;
    MessageBoxes &boxes_;
    std::function<void()> wldtClick_;
    std::function<void(int)> fadeWait_;
    QPixmap back_;
    bool unloading_ = false;
    bool actionDone_ = false;
    bool superseded_ = false;
    bool detached_ = false;
    // Manual drag of the title strip where the window system cannot move it.
    bool dragging_ = false;
    QPoint dragStartGlobal_;
    QPoint dragStartPos_;
    // Which hot spot the left button went down on, for click = press + release.
    QObject *pressedOn_ = nullptr;
};
