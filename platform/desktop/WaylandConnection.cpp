/*
 * Holds one private Wayland connection and feeds its events into Qt's event loop. connect() fills
 * the public globals through the registry listener, watch() then hangs a socket notifier on the
 * connection's descriptor, and from there dispatch() reads events, runs their handlers and sends
 * what those asked for. connect() has to come first: until it succeeds display is null, and
 * watch(), flush() and roundtrip() do nothing.
 */
#include "platform/desktop/WaylandConnection.h"

#include <QPointer>
#include <QSocketNotifier>

#include <wayland-client.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cstring>
#include <poll.h>

namespace {
// The globals this needs, bound as the compositor announces them.
void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    auto *w = static_cast<WaylandConnection *>(data);
    // The null checks keep the first global of each kind, so a second screen does not replace the
    // first. The version is capped because binding above the announced one is a protocol error: a
    // compositor global at 6 is bound at 4, one at 3 at 3.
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
// Empty but needed: libwayland aborts when an event arrives for a null listener entry.
void globalRemove(void *, wl_registry *, uint32_t) {}
constexpr wl_registry_listener RegistryListener{global, globalRemove};
} // namespace

WaylandConnection::WaylandConnection() = default;

WaylandConnection::~WaylandConnection()
{
    // The notifier goes before the descriptor it watches is closed, and the proxies before the
    // display they belong to.
    delete notifier_;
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
    if (registry_)
        wl_registry_destroy(registry_);
    if (display) {
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
}

bool WaylandConnection::connect()
{
    display = wl_display_connect(nullptr);
    if (!display)
        return false;
    registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(registry_, &RegistryListener, this);
    // The globals are announced before the round trip's answer, so the fields are filled when this
    // returns.
    return wl_display_roundtrip(display) >= 0;
}

void WaylandConnection::watch()
{
    if (notifier_ || !display)
        return;
    notifier_ = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, &WaylandConnection::dispatch);
}

void WaylandConnection::stopWatching()
{
    if (notifier_)
        notifier_->setEnabled(false);
}

void WaylandConnection::flush()
{
    if (display)
        wl_display_flush(display);
}

void WaylandConnection::roundtrip()
{
    // Blocks, and runs handlers of events that arrive meanwhile.
    if (display)
        wl_display_roundtrip(display);
}

void WaylandConnection::dispatch()
{
    // Reads only what has arrived: the socket may wake the loop with nothing
    // to read, and the program must never wait here.
    while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
    // A zero timeout only asks whether bytes are there. The read prepared above must end in either
    // a read or a cancel.
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    const bool readable = ::poll(&ready, 1, 0) > 0;
    int read = 0;
    if (readable)
        read = wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    // A handler run below may delete this object, so members are touched afterwards only if it
    // still lives.
    QPointer<WaylandConnection> alive(this);
    if (read < 0 || wl_display_dispatch_pending(display) < 0) {
        if (!alive)
            return;
        // The compositor went away. Whoever hears of it may end this
        // connection: not while it is being read.
        notifier_->setEnabled(false);
        QMetaObject::invokeMethod(this, &WaylandConnection::lost, Qt::QueuedConnection);
        return;
    }
    if (alive)
        wl_display_flush(display);
}
