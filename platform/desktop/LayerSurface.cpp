#include "platform/desktop/LayerSurface.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>

#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {
// Linux's codes for the three buttons (linux/input-event-codes.h).
constexpr uint32_t ButtonLeft = 0x110, ButtonRight = 0x111, ButtonMiddle = 0x112;
enum PointerEvent { Press, Move, Release };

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
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}
} // namespace

struct LayerSurface::Wayland {
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    wl_seat *seat = nullptr;
    wl_output *output = nullptr; // the first screen announced
    wl_pointer *pointer = nullptr;
    zwlr_layer_shell_v1 *shell = nullptr;
    wl_surface *surface = nullptr;
    zwlr_layer_surface_v1 *layer = nullptr;
    QSocketNotifier *notifier = nullptr;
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

    ~Wayland()
    {
        delete notifier;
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
        if (seat)
            wl_seat_destroy(seat);
        if (output)
            wl_output_destroy(output);
        if (shell)
            zwlr_layer_shell_v1_destroy(shell);
        if (shm)
            wl_shm_destroy(shm);
        if (compositor)
            wl_compositor_destroy(compositor);
        if (registry)
            wl_registry_destroy(registry);
        if (display) {
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
    }

    // The globals this needs, bound as the compositor announces them.
    static void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
    {
        auto *w = static_cast<Wayland *>(data);
        if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !w->compositor)
            w->compositor = static_cast<wl_compositor *>(
                wl_registry_bind(registry, name, &wl_compositor_interface, std::min<uint32_t>(version, 4)));
        else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !w->shm)
            w->shm = static_cast<wl_shm *>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !w->seat)
            w->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        else if (std::strcmp(interface, wl_output_interface.name) == 0 && !w->output)
            w->output = static_cast<wl_output *>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && !w->shell)
            w->shell = static_cast<zwlr_layer_shell_v1 *>(
                wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    }
    static void globalRemove(void *, wl_registry *, uint32_t) {}
    static constexpr wl_registry_listener registryListener{global, globalRemove};

    // Connects and learns the globals; false when there is no compositor.
    bool connect()
    {
        display = wl_display_connect(nullptr);
        if (!display)
            return false;
        registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &registryListener, this);
        return wl_display_roundtrip(display) >= 0;
    }
};

bool LayerSurface::available()
{
    static const bool offered = [] {
        if (!onWayland())
            return false;
        Wayland probe;
        return probe.connect() && probe.shell && probe.compositor && probe.shm;
    }();
    return offered;
}

LayerSurface::LayerSurface(QWidget *content, QObject *parent) : QObject(parent), content_(content) {}

LayerSurface::~LayerSurface()
{
    close();
}

bool LayerSurface::isOpen() const
{
    return wl_ && wl_->layer;
}

bool LayerSurface::open(int right, int bottom)
{
    if (isOpen())
        return true;
    if (!content_)
        return false;
    auto w = std::make_unique<Wayland>();
    if (!w->connect() || !w->shell || !w->compositor || !w->shm)
        return false;
    w->width = std::max(1, content_->width());
    w->height = std::max(1, content_->height());
    w->right = std::max(0, right);
    w->bottom = std::max(0, bottom);

    // Two buffers in one shared-memory pool: one on screen, one being drawn.
    const size_t frame = size_t(w->width) * size_t(w->height) * 4;
    w->poolSize = frame * 2;
    const int fd = memfd_create("lumoplayer-notice", MFD_CLOEXEC);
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
    wl_shm_pool *pool = wl_shm_create_pool(w->shm, fd, int32_t(w->poolSize));
    ::close(fd);
    static constexpr wl_buffer_listener bufferListener{[](void *data, wl_buffer *) {
        static_cast<Wayland::Buffer *>(data)->busy = false;
    }};
    for (int i = 0; i < 2; ++i) {
        Wayland::Buffer &b = w->buffers[i];
        b.data = w->pool + frame * size_t(i);
        b.buffer = wl_shm_pool_create_buffer(pool, int32_t(frame) * i, w->width, w->height, w->width * 4,
                                             WL_SHM_FORMAT_ARGB8888);
        wl_buffer_add_listener(b.buffer, &bufferListener, &b);
    }
    wl_shm_pool_destroy(pool);

    w->surface = wl_compositor_create_surface(w->compositor);
    // Left to itself the compositor puts the notice on the screen the user
    // works on, which it knows from the seat's focus. Without a seat (a
    // headless or kiosk compositor) there is no such screen, and some
    // compositors then give up on the surface or abort: name one.
    wl_output *screen = w->seat ? nullptr : w->output;
    w->layer = zwlr_layer_shell_v1_get_layer_surface(w->shell, w->surface, screen,
                                                     ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "lumoplayer-notice");
    static constexpr zwlr_layer_surface_v1_listener layerListener{
        [](void *data, zwlr_layer_surface_v1 *layer, uint32_t serial, uint32_t, uint32_t) {
            auto *self = static_cast<LayerSurface *>(data);
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            const bool first = !self->wl_->configured;
            self->wl_->configured = true;
            if (first)
                self->present();
        },
        [](void *data, zwlr_layer_surface_v1 *) {
            auto *self = static_cast<LayerSurface *>(data);
            QMetaObject::invokeMethod(self, [self] {
                self->close();
                emit self->closedByCompositor();
            }, Qt::QueuedConnection);
        }};
    zwlr_layer_surface_v1_add_listener(w->layer, &layerListener, this);
    zwlr_layer_surface_v1_set_size(w->layer, uint32_t(w->width), uint32_t(w->height));
    zwlr_layer_surface_v1_set_anchor(w->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_margin(w->layer, 0, w->right, w->bottom, 0);
    // Zero: kept clear of panels, and nothing else kept clear of it.
    zwlr_layer_surface_v1_set_exclusive_zone(w->layer, 0);
    zwlr_layer_surface_v1_set_keyboard_interactivity(w->layer, 0); // never the keyboard
    wl_surface_commit(w->surface);

    if (w->seat) {
        static constexpr wl_pointer_listener pointerListener{
            [](void *data, wl_pointer *, uint32_t, wl_surface *surface, wl_fixed_t x, wl_fixed_t y) {
                auto *self = static_cast<LayerSurface *>(data);
                self->wl_->pointerInside = surface == self->wl_->surface;
                if (self->wl_->pointerInside)
                    self->pointerEvent(Move, wl_fixed_to_double(x), wl_fixed_to_double(y), 0);
            },
            [](void *data, wl_pointer *, uint32_t, wl_surface *) {
                static_cast<LayerSurface *>(data)->wl_->pointerInside = false;
            },
            [](void *data, wl_pointer *, uint32_t, wl_fixed_t x, wl_fixed_t y) {
                auto *self = static_cast<LayerSurface *>(data);
                if (self->wl_->pointerInside)
                    self->pointerEvent(Move, wl_fixed_to_double(x), wl_fixed_to_double(y), 0);
            },
            [](void *data, wl_pointer *, uint32_t, uint32_t, uint32_t button, uint32_t state) {
                auto *self = static_cast<LayerSurface *>(data);
                if (self->wl_->pointerInside || self->grabbed_)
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
                if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !self->wl_->pointer) {
                    self->wl_->pointer = wl_seat_get_pointer(seat);
                    wl_pointer_add_listener(self->wl_->pointer, &pointerListener, self);
                }
            },
            [](void *, wl_seat *, const char *) {},
        };
        wl_seat_add_listener(w->seat, &seatListener, this);
    }

    wl_ = std::move(w);
    // The events that follow arrive on the connection's socket, between the
    // program's other events.
    wl_->notifier = new QSocketNotifier(wl_display_get_fd(wl_->display), QSocketNotifier::Read);
    connect(wl_->notifier, &QSocketNotifier::activated, this, &LayerSurface::dispatch);
    wl_display_roundtrip(wl_->display); // the first configure, and the seat
    wl_display_flush(wl_->display);
    return true;
}

void LayerSurface::close()
{
    grabbed_ = nullptr;
    buttons_ = {};
    wl_.reset();
}

void LayerSurface::dispatch()
{
    if (!wl_)
        return;
    // Reads only what has arrived: the socket may wake the loop with nothing
    // to read, and the program must never wait here.
    wl_display *display = wl_->display;
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    const bool readable = ::poll(&ready, 1, 0) > 0;
    int read = 0;
    if (readable)
        read = wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    if (read < 0 || wl_display_dispatch_pending(display) < 0) {
        // The compositor went away.
        QMetaObject::invokeMethod(this, [this] {
            close();
            emit closedByCompositor();
        }, Qt::QueuedConnection);
        return;
    }
    if (wl_)
        wl_display_flush(wl_->display);
}

void LayerSurface::draw(int firstRow, double opacity)
{
    firstRow_ = std::max(0, firstRow);
    opacity_ = std::clamp(opacity, 0.0, 1.0);
    present();
}

void LayerSurface::present()
{
    if (!wl_ || !wl_->configured || !content_)
        return;
    Wayland::Buffer *free = nullptr;
    for (Wayland::Buffer &b : wl_->buffers)
        if (!b.busy) {
            free = &b;
            break;
        }
    if (!free)
        return; // both on screen: the next step draws
    const int w = wl_->width, h = wl_->height;
    QImage image(free->data, w, h, w * 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const int top = std::min(firstRow_, h);
    {
        QPainter painter(&image);
        painter.setOpacity(opacity_);
        content_->render(&painter, QPoint(0, top), QRegion(0, top, w, h - top), QWidget::DrawChildren);
    }
    // Only the band shown takes the pointer.
    wl_region *input = wl_compositor_create_region(wl_->compositor);
    wl_region_add(input, 0, top, w, h - top);
    wl_surface_set_input_region(wl_->surface, input);
    wl_region_destroy(input);
    wl_surface_attach(wl_->surface, free->buffer, 0, 0);
    wl_surface_damage(wl_->surface, 0, 0, w, h);
    wl_surface_commit(wl_->surface);
    free->busy = true;
    wl_display_flush(wl_->display);
}

void LayerSurface::moveBy(int dx, int dy)
{
    if (!isOpen())
        return;
    wl_->right = std::max(0, wl_->right - dx);
    wl_->bottom = std::max(0, wl_->bottom - dy);
    zwlr_layer_surface_v1_set_margin(wl_->layer, 0, wl_->right, wl_->bottom, 0);
    wl_surface_commit(wl_->surface);
    wl_display_flush(wl_->display);
}

QPoint LayerSurface::margins() const
{
    return wl_ ? QPoint(wl_->right, wl_->bottom) : QPoint();
}

void LayerSurface::pointerEvent(int type, double x, double y, int button)
{
    if (!content_)
        return;
    pointer_ = QPoint(int(x), int(y));
    if (pointer_.y() < firstRow_ && !grabbed_)
        return; // not shown yet
    QWidget *under = content_->childAt(pointer_);
    if (!under)
        under = content_;
    const Qt::MouseButton which = qtButton(uint32_t(button));
    QEvent::Type qtType = QEvent::MouseMove;
    QWidget *target = grabbed_ ? grabbed_.data() : under;
    if (type == Press) {
        if (which == Qt::NoButton)
            return;
        if (!grabbed_)
            grabbed_ = target = under;
        buttons_ |= which;
        qtType = QEvent::MouseButtonPress;
    } else if (type == Release) {
        if (which == Qt::NoButton || !(buttons_ & which))
            return;
        buttons_ &= ~which;
        qtType = QEvent::MouseButtonRelease;
    } else if (!grabbed_ && !target->hasMouseTracking()) {
        return;
    }
    const QPointF local = target->mapFrom(content_, QPointF(pointer_));
    QMouseEvent event(qtType, local, QPointF(pointer_), content_->mapToGlobal(QPointF(pointer_)),
                      qtType == QEvent::MouseMove ? Qt::NoButton : which, buttons_, Qt::NoModifier);
    QPointer<LayerSurface> alive(this);
    QCoreApplication::sendEvent(target, &event);
    if (alive && buttons_ == Qt::NoButton)
        grabbed_ = nullptr;
}
