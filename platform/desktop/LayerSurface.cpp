/*
 * Puts a widget on the compositor's overlay layer and turns raw pointer events into mouse events
 * for it. open() sets up shared memory, the layer surface and the listeners, then makes a
 * roundtrip for the first configure, whose handler calls present(). Later frames come from draw(),
 * which stores the row and opacity that present() reads. The pointer listeners feed
 * pointerEvent(), which picks the child and holds a grab until the last button is up. The layer
 * and pointer listeners dereference surface_, so it must be set before events are dispatched, and
 * close() drops it ahead of the connection.
 */
#include "platform/desktop/LayerSurface.h"

#include "platform/desktop/WaylandConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Linux's codes for the three buttons (linux/input-event-codes.h).
constexpr uint32_t ButtonLeft = 0x110, ButtonRight = 0x111, ButtonMiddle = 0x112;
enum PointerEvent { Press, Move, Release };

// Codes without a Qt counterpart, and the 0 passed along with moves, become NoButton, which
// pointerEvent() takes as a reason to drop a press or release.
Qt::MouseButton qtButton(uint32_t code)
{
    switch (code) {
    case ButtonLeft: return Qt::LeftButton;
    case ButtonRight: return Qt::RightButton;
    case ButtonMiddle: return Qt::MiddleButton;
    default: return Qt::NoButton;
    }
}

bool onWayland()
{
    // A prefix match, so that variants such as "wayland-egl" count too.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

// The surface on the layer, its two buffers and the pointer over it; made
// by open(), gone with close(), always before the connection it was made on.
struct LayerSurface::Surface {
    wl_pointer *pointer = nullptr;
    wl_surface *surface = nullptr;
    zwlr_layer_surface_v1 *layer = nullptr;
    // One frame in the pool. `busy` is set when present() commits it and cleared by the
    // compositor's release event; while it is set the pixels must not be written.
    struct Buffer {
        wl_buffer *buffer = nullptr;
        uchar *data = nullptr;
        bool busy = false;
    };
    Buffer buffers[2];
    uchar *pool = nullptr;
    size_t poolSize = 0;
    int width = 0, height = 0;
    int right = 0, bottom = 0;
    bool configured = false;
    bool pointerInside = false;

    // Each handle is checked because open() can give up with the object half built. The layer role
    // has to go before the wl_surface it was given to, as the protocol demands.
    ~Surface()
    {
        for (Buffer &b : buffers)
            if (b.buffer)
                wl_buffer_destroy(b.buffer);
        if (pool)
            munmap(pool, poolSize);
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (surface)
            wl_surface_destroy(surface);
        if (pointer)
            wl_pointer_destroy(pointer);
    }
};

bool LayerSurface::available()
{
    // The static keeps the first answer for the life of the process; the probe's connection ends
    // with the lambda, and open() makes another.
    static const bool offered = [] {
        if (!onWayland())
            return false;
        WaylandConnection probe;
        return probe.connect() && probe.offersLayerShell();
    }();
    return offered;
}

LayerSurface::LayerSurface(QWidget *content, QObject *parent) : NoticeSurface(parent), content_(content) {}

LayerSurface::~LayerSurface()
{
    // The connection is still a child after close(), so QObject's destructor deletes it even if
    // the event loop never gets to the deferred deletion.
    close();
}

bool LayerSurface::isOpen() const
{
    return surface_ && surface_->layer;
}

void LayerSurface::shown(int right, int bottom)
{
    // A surface already open keeps its margins; the new ones are not applied.
    if (!isOpen())
        open(right, bottom);
}

bool LayerSurface::open(int right, int bottom)
{
    if (isOpen())
        return true;
    if (!content_)
        return false;
    // Declared before the Surface below, so that on an early return the Surface is destroyed
    // first, while its connection still exists.
    auto connection = std::make_unique<WaylandConnection>();
    if (!connection->connect() || !connection->offersLayerShell())
        return false;
    auto w = std::make_unique<Surface>();
    // At least one pixel each way: an empty widget would give a mapping of length zero, which mmap
    // refuses, and a layer surface of size zero is not allowed with only two edges anchored.
    w->width = std::max(1, content_->width());
    w->height = std::max(1, content_->height());
    w->right = std::max(0, right);
    w->bottom = std::max(0, bottom);

    // Two buffers in one shared-memory pool: one on screen, one being drawn.
    const size_t frame = size_t(w->width) * size_t(w->height) * 4;
    // Four bytes to a pixel: a 300 x 100 widget has frames of 120000 bytes and a pool of 240000,
    // with the second buffer at offset 120000 and rows 1200 bytes apart.
    w->poolSize = frame * 2;
    const int fd = memfd_create("lumoplayer-notice", MFD_CLOEXEC);
    // A new memfd is empty; it must be given its length before the mapping is touched, or the
    // first write would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, off_t(w->poolSize)) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    void *memory = mmap(nullptr, w->poolSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    w->pool = static_cast<uchar *>(memory);
    wl_shm_pool *pool = wl_shm_create_pool(connection->shm, fd, int32_t(w->poolSize));
    ::close(fd);
    // The release event: the compositor has finished reading this buffer. The listener is static
    // because libwayland keeps the pointer to it, and the Buffer passed as data keeps its address
    // when the unique_ptr is moved into surface_.
    static constexpr wl_buffer_listener bufferListener{[](void *data, wl_buffer *) {
        static_cast<Surface::Buffer *>(data)->busy = false;
    }};
    for (int i = 0; i < 2; ++i) {
        Surface::Buffer &b = w->buffers[i];
        b.data = w->pool + frame * size_t(i);
        b.buffer = wl_shm_pool_create_buffer(pool, int32_t(frame) * i, w->width, w->height, w->width * 4,
                                             WL_SHM_FORMAT_ARGB8888);
        wl_buffer_add_listener(b.buffer, &bufferListener, &b);
    }
    // The buffers keep the pool's memory alive on the compositor's side, so the pool object is not
    // needed once they exist.
    wl_shm_pool_destroy(pool);

    w->surface = wl_compositor_create_surface(connection->compositor);
    // Left to itself the compositor puts the notice on the screen the user
    // works on, which it knows from the seat's focus. Without a seat (a
    // headless or kiosk compositor) there is no such screen, and some
    // compositors then give up on the surface or abort: name one.
    wl_output *screen = connection->seat ? nullptr : connection->output;
    w->layer = zwlr_layer_shell_v1_get_layer_surface(connection->shell, w->surface, screen,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "lumoplayer-notice");
    static constexpr zwlr_layer_surface_v1_listener layerListener{
        [](void *data, zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t, uint32_t) {
            auto *self = static_cast<LayerSurface *>(data);
            // The configure must be acknowledged before a buffer is committed. The size it carries
            // is ignored: the surface stays at the content's size.
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            // Only the first configure draws, with whatever row and opacity draw() has stored by
            // then.
            const bool first = !self->surface_->configured;
            self->surface_->configured = true;
            if (first)
                self->present();
        },
        [](void *data, zwlr_layer_surface_v1 *) {
            auto *self = static_cast<LayerSurface *>(data);
            // Queued because lost() destroys the layer surface whose event is being handled here.
            QMetaObject::invokeMethod(self, &LayerSurface::lost, Qt::QueuedConnection);
        }};
    zwlr_layer_surface_v1_add_listener(w->layer, &layerListener, this);
    zwlr_layer_surface_v1_set_size(w->layer, uint32_t(w->width), uint32_t(w->height));
    zwlr_layer_surface_v1_set_anchor(w->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Margins go top, right, bottom, left; only the two on the anchored edges matter.
    zwlr_layer_surface_v1_set_margin(w->layer, 0, w->right, w->bottom, 0);
    // Zero: kept clear of panels, and nothing else kept clear of it.
    zwlr_layer_surface_v1_set_exclusive_zone(w->layer, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(w->layer, 0); // never the keyboard
    // A commit without a buffer: it hands over the settings above and asks for the first
    // configure. Attaching a buffer before that would be a protocol error.
    wl_surface_commit(w->surface);

    if (connection->seat) {
        static constexpr wl_pointer_listener pointerListener{
            [](void *data, wl_pointer *, uint32_t, wl_surface *surface, wl_fixed_t x, wl_fixed_t y) {
                auto *self = static_cast<LayerSurface *>(data);
                self->surface_->pointerInside = surface == self->surface_->surface;
                if (self->surface_->pointerInside)
                    self->pointerEvent(Move, wl_fixed_to_double(x), wl_fixed_to_double(y), 0);
            },
            [](void *data, wl_pointer *, uint32_t, wl_surface *) {
                static_cast<LayerSurface *>(data)->surface_->pointerInside = false;
            },
            [](void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) {
                auto *self = static_cast<LayerSurface *>(data);
                if (self->surface_->pointerInside)
                    self->pointerEvent(Move, wl_fixed_to_double(x), wl_fixed_to_double(y), 0);
            },
            [](void *data, wl_pointer *, uint32_t, uint32_t, uint32_t button, uint32_t state) {
                auto *self = static_cast<LayerSurface *>(data);
                // A button event carries no position, so the last one stored in pointer_ is used.
                // With a grab it is passed on even after the pointer left, so that the child gets
                // its release.
                if (self->surface_->pointerInside || self->grabbed_)
                    self->pointerEvent(state == WL_POINTER_BUTTON_STATE_PRESSED ? Press : Release,
                                       self->pointer_.x(), self->pointer_.y(), int(button));
            },
            [](void *, wl_pointer *, uint32_t, uint32_t, wl_fixed_t) {},
            // Events of later versions than the one bound: never sent.
            nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        static constexpr wl_seat_listener seatListener{
            [](void *data, wl_seat *seat, uint32_t capabilities) {
                auto *self = static_cast<LayerSurface *>(data);
                // The seat is the connection's and may speak after the surface is gone.
                if (!self->surface_)
                    return;
                // Capabilities can be announced more than once; the check keeps it to one
                // wl_pointer, which the Surface destroys.
                if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !self->surface_->pointer) {
                    self->surface_->pointer = wl_seat_get_pointer(seat);
                    wl_pointer_add_listener(self->surface_->pointer, &pointerListener, self);
                }
            },
            [](void *, wl_seat *, const char *) {},
        };
        wl_seat_add_listener(connection->seat, &seatListener, this);
    }

    // Both members must be in place before the roundtrip below: the configure handler uses
    // surface_, and present() does nothing without connection_.
    surface_ = std::move(w);
    connection_ = connection.release();
    connection_->setParent(this);
    // The events that follow arrive on the connection's socket, between the
    // program's other events.
    connect(connection_, &WaylandConnection::lost, this, &LayerSurface::lost);
    connection_->watch();
    connection_->roundtrip(); // the first configure, and the seat
    connection_->flush();
    return true;
}

void LayerSurface::close()
{
    // Forgetting the buttons makes pointerEvent() drop a release whose press belonged to the
    // surface now closed.
    grabbed_ = nullptr;
    buttons_ = {};
    // Before the connection, since destroying these objects sends requests over it. From here on
    // isOpen() is false and present() returns at once; a second close() does no harm.
    surface_.reset();
    if (connection_) {
        // Not at once: this may run inside the connection's own reading of
        // an event (a press that ends the notice).
        connection_->disconnect(this);
        connection_->stopWatching();
        connection_->deleteLater();
        connection_ = nullptr;
    }
}

void LayerSurface::lost()
{
    // Closed before the signal, so a slot already sees isOpen() false and may open the surface
    // again.
    close();
    emit closedFromOutside();
}

void LayerSurface::draw(int firstRow, double opacity)
{
    // Kept even while nothing is open or configured, so that the first frame comes out right.
    firstRow_ = std::max(0, firstRow);
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    present();
}

void LayerSurface::present()
{
    if (!surface_ || !surface_->configured || !content_ || !connection_)
        return;
    Surface::Buffer *free = nullptr;
    for (Surface::Buffer &b : surface_->buffers)
        if (!b.busy) {
            free = &b;
            break;
        }
    if (!free)
        return; // both on screen: the next step draws
    const int w = surface_->width, h = surface_->height;
    // Wraps the shared memory without copying, so painting goes straight into the buffer.
    // Premultiplied is what the buffer's ARGB8888 format expects.
    QImage image(free->data, w, h, w * 4, QImage::Format_ARGB32_Premultiplied);
    // The buffer still holds an older frame; clearing it leaves the rows above `top` transparent
    // and keeps translucent frames from piling up.
    image.fill(Qt::transparent);
    // A first row past the end leaves an empty band: row 150 of a 100-row surface gives top 100
    // and height 0.
    const int top = std::min(firstRow_, h);
    {
        QPainter painter(&image);
        painter.setOpacity(opacity_);
        // Source and target start at the same row, so the content stays in place and is uncovered
        // rather than shifted.
        content_->render(&painter, QPoint(0, top), QRegion(0, top, w, h - top), QWidget::DrawChildren);
    }
    // Only the band shown takes the pointer.
    wl_region *input = wl_compositor_create_region(connection_->compositor);
    wl_region_add(input, 0, top, w, h - top);
    wl_surface_set_input_region(surface_->surface, input);
    wl_region_destroy(input);
    wl_surface_attach(surface_->surface, free->buffer, 0, 0);
    wl_surface_damage(surface_->surface, 0, 0, w, h);
    // Input region, buffer and damage are all pending until this commit and take effect together.
    wl_surface_commit(surface_->surface);
    free->busy = true;
    connection_->flush();
}

void LayerSurface::moveBy(int dx, int dy)
{
    if (!isOpen())
        return;
    // Margins count from the right and bottom edges, so moving right or down shrinks them: a right
    // margin of 20 and dx 5 give 15, while dx 30 stops at 0, the edge.
    surface_->right = std::max(0, surface_->right - dx);
    surface_->bottom = std::max(0, surface_->bottom - dy);
    zwlr_layer_surface_v1_set_margin(surface_->layer, 0, surface_->right, surface_->bottom, 0);
    // A new margin takes effect with the next commit; the buffer already shown stays.
    wl_surface_commit(surface_->surface);
    connection_->flush();
}

QPoint LayerSurface::margins() const
{
    return surface_ ? QPoint(surface_->right, surface_->bottom) : QPoint();
}

void LayerSurface::pointerEvent(int type, double x, double y, int button)
{
    if (!content_)
        return;
    // Stored before any early return below, because button events depend on it.
    pointer_ = QPoint(int(x), int(y));
    if (pointer_.y() < firstRow_ && !grabbed_)
        return; // not shown yet
    QWidget *under = content_->childAt(pointer_);
    if (!under)
        under = content_;
    const Qt::MouseButton which = qtButton(uint32_t(button));
    QEvent::Type qtType = QEvent::MouseMove;
    // While a button is held, events go to the child that took the first press, wherever the
    // pointer is, as Qt does for its own windows.
    QWidget *target = grabbed_ ? grabbed_.data() : under;
    if (type == Press) {
        if (which == Qt::NoButton)
            return;
        if (!grabbed_)
            grabbed_ = target = under;
        // Added before the event is built and removed likewise on release, since Qt expects
        // buttons() to hold the state after the change. Left down, right down, left up leaves the
        // right button, and so the grab, in place.
        buttons_ |= which;
        qtType = QEvent::MouseButtonPress;
    } else if (type == Release) {
        // A release without a press seen here, such as one begun over the hidden rows, is not
        // passed on.
        if (which == Qt::NoButton || !(buttons_ & which))
            return;
        buttons_ &= ~which;
        qtType = QEvent::MouseButtonRelease;
    } else if (!grabbed_ && !target->hasMouseTracking()) {
        // Moves with no button held reach only widgets that asked for mouse tracking.
        return;
    }
    const QPointF local = target->mapFrom(content_, QPointF(pointer_));
    QMouseEvent event(qtType, local, QPointF(pointer_), content_->mapToGlobal(QPointF(pointer_)),
                      qtType == QEvent::MouseMove ? Qt::NoButton : which, buttons_, Qt::NoModifier);
    // The handler may delete this object, so no member may be touched afterwards without this
    // check.
    QPointer<LayerSurface> alive(this);
    QCoreApplication::sendEvent(target, &event);
    if (alive && buttons_ == Qt::NoButton)
        grabbed_ = nullptr;
}
