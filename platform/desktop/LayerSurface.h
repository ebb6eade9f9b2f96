#pragma once
// A widget shown on the Wayland compositor's overlay layer (the layer shell
// of sway, Plasma, phoc, wayfire, Hyprland), for what must be seen at its
// place without taking the keyboard: the notice pop-up. A window of the
// toolkit's own cannot do that natively on Wayland: the compositor places it
// where it likes and gives it the focus. Debian's Qt 6 has no library for
// the layer shell, so this is a small client of its own on a connection of
// its own (WaylandConnection): it draws the widget into shared memory and
// hands the pointer's presses, moves and releases to the widget's children
// as mouse events. The widget itself is never shown as a window; its timers
// and children work as on any desktop.
//
// Anchored to the bottom right of the output's usable area (panels with an
// exclusive zone are kept clear), never given the keyboard.
#include "platform/desktop/NoticeSurface.h"

#include <QPoint>
#include <QPointer>

#include <memory>

class QWidget;
class WaylandConnection;

class LayerSurface final : public NoticeSurface {
    Q_OBJECT
public:
    // Whether this process runs natively on Wayland and the compositor offers
    // the layer shell (asked once, over a connection of our own).
    static bool available();

    // `content` is drawn at its size; it stays the caller's.
    explicit LayerSurface(QWidget *content, QObject *parent = nullptr);
    ~LayerSurface() override;

    // Shows it `right` pixels in from the right edge and `bottom` up from the
    // bottom of the usable area; false when the compositor cannot be reached.
    bool open(int right, int bottom);
    void close();
    bool isOpen() const;

    // Draws the content anew: the rows above `firstRow` left out (neither
    // shown nor taking the pointer), the rest at `opacity`.
    void draw(int firstRow, double opacity);
    // Moves it by (dx, dy) pixels, right and down positive (a drag).
    void moveBy(int dx, int dy);
    QPoint margins() const; // right, bottom

    // As the notice's surface.
    void shown(int right, int bottom) override;
    void hidden() override { close(); }
    void present(const QRect &band, double opacity) override { draw(band.top(), opacity); }
    void movedBy(QPoint by) override { moveBy(by.x(), by.y()); }
    bool startSystemMove() override { return false; } // no window system moves it: it follows the pointer

private:
    struct Surface;
    void pointerEvent(int type, double x, double y, int button);
    void present();
    void lost();

    QPointer<QWidget> content_;
    WaylandConnection *connection_ = nullptr; // a child, from open() to close()
    std::unique_ptr<Surface> surface_;
    int firstRow_ = 0;
    double opacity_ = 1.0;
    QPointer<QWidget> grabbed_; // the child that took the last press
    Qt::MouseButtons buttons_;
    QPoint pointer_;
};
