#pragma once
// The notice pop-up: a small borderless window that slides in at the bottom
// right of the screen, stays 30 seconds and fades out. Callers (NoticePopup)
// load it, set Label1 and show it; a click on the text is reported (the
// action it stands for is the caller's), then the window closes itself.
#include "platform/desktop/HotSpot.h"
#include "platform/desktop/MessageBox.h"

#include <QPixmap>
#include <QPoint>
#include <QWidget>

class LayerSurface;
class QTimer;

class msgForm : public QWidget {
    Q_OBJECT
public:
    explicit msgForm(MessageBoxes &boxes, QWidget *parent = nullptr);

    // The load step: timers, place at the bottom right, first pixel row visible.
    void Form_Load();

    // Handlers (also reached through the mouse and the timers).
    void Timer1_Timer();  // reveal: 5 more rows per tick
    void Timer2_Timer();  // stay: close after StaySeconds ticks
    void FadeTimer_Timer(); // fade: the next opacity step, or the end of the unload
    void Label1_Click();
    void Image2_MouseDown(int button, int shift, float x, float y);
    void Image3_Click();
    void Form_MouseMove();

    // The keyboard comes to the window (it never takes it by itself): the
    // text first, Tab to the close mark and the title strip; Space or Return
    // presses, Escape closes.
    void takeKeyboard();

    // Closes the window: starts the fade; when it has run, unloaded() is
    // emitted and the object deletes itself. A close that arrives while the
    // fade runs is ignored.
    void Unload();
    bool isUnloading() const { return unloading_; }

    // A newer pop-up has replaced this one while it was fading: its closing
    // is no longer the notice's.
    void setSuperseded() { superseded_ = true; }
    bool isSuperseded() const { return superseded_; }

    qint16 RevealEdge = 0;
    qint16 RevealStep = 5;
    qint16 FadeDelay = 20;
    qint16 StayCount = 0;
    qint16 StaySeconds = 30;

    HotSpot *Image2 = nullptr; // drag strip over the title
    HotSpot *Image3 = nullptr; // close mark
    HotSpot *Label1 = nullptr; // the text
    QTimer *Timer1 = nullptr;  // reveal, 20 ms
    QTimer *Timer2 = nullptr;  // stay, 1000 ms
    QTimer *FadeTimer = nullptr; // fade, FadeDelay ms between the opacity steps

signals:
    // The text was clicked: the first click only, the window closes after it.
    void TextClicked();
    // The unload has finished (after the fade); the object goes away right after.
    void unloaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What a screen reader is told of the window and its parts, and their Tab stops.
    void nameControls();
    void applyRevealBand();
    // The window's opacity, and the layer surface's where it is drawn on one.
    void applyOpacity(double opacity);
    // Natively on Wayland the window is drawn on the compositor's overlay
    // layer where it offers one: a toplevel window would be placed by the
    // compositor and take the keyboard.
    LayerSurface *layer_ = nullptr;
    int rightMargin_ = 0;
    // The layer surface's distance from the screen's bottom edge.
    static int layerBottomMargin();
    bool bypassesWindowManager_ = false; // X11: drawn past the window manager
    void FadeOut();
    void fadeEnded();

    MessageBoxes &boxes_;
    QPixmap back_;
    bool unloading_ = false;
    bool actionDone_ = false;
    bool superseded_ = false;
    int fadeStep_ = 0; // the opacity step showing now
    // Manual drag of the title strip where the window system cannot move it:
    // the point of the strip the pointer holds.
    bool dragging_ = false;
    QPointF dragHold_;
};
