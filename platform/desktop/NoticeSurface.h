#pragma once
// Where the notice pop-up is seen. Two kinds: the widget's own toolkit
// window (WindowNoticeSurface, below), and, natively on Wayland where the
// compositor offers the layer shell, a surface on the overlay layer that the
// widget is drawn on (LayerSurface): a toplevel window there would be placed
// by the compositor and take the keyboard. The pop-up has one chosen for it
// when it is made (MakeNoticeSurface) and talks to that alone.
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

class NoticeSurface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NoticeSurface() override = default;

    // The widget was shown, `right` pixels in from the right edge of the
    // usable area and `bottom` up from its bottom / it was hidden.
    virtual void shown(int right, int bottom) = 0;
    virtual void hidden() = 0;
    // The part of the widget that is seen and takes the pointer (the rest is
    // neither), at `opacity`; also when the widget's content changed.
    virtual void present(const QRect &band, double opacity) = 0;
    // The widget was moved by `by` pixels (a drag of its title strip).
    virtual void movedBy(QPoint by) = 0;
    // Has the window system move it with the pointer from now on (a press on
    // its title strip); false when it will not, and the widget follows the
    // pointer itself.
    virtual bool startSystemMove() = 0;

signals:
    // The desktop took it away (the compositor's output went).
    void closedFromOutside();
};

// The widget's own window: the band is its mask, the opacity its own.
class WindowNoticeSurface final : public NoticeSurface {
    Q_OBJECT
public:
    explicit WindowNoticeSurface(QWidget *content);

    void shown(int, int) override {}
    void hidden() override {}
    void present(const QRect &band, double opacity) override;
    void movedBy(QPoint) override {}
    bool startSystemMove() override;

private:
    QPointer<QWidget> content_;
};

// The surface for `content` on this desktop, owned by `content`: the layer
// surface where it is offered, the widget's window elsewhere.
NoticeSurface *MakeNoticeSurface(QWidget *content);
