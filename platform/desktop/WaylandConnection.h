#pragma once
// A connection of our own to the Wayland compositor, beside the toolkit's:
// the globals a layer surface needs (compositor, shared memory, seat, the
// first output, the layer shell), bound as the compositor announces them,
// and its events read between the program's other events, never waited for.
#include <QObject>

struct wl_compositor;
struct wl_display;
struct wl_output;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct zwlr_layer_shell_v1;
class QSocketNotifier;

class WaylandConnection : public QObject {
    Q_OBJECT
public:
    WaylandConnection();
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection &) = delete;
    WaylandConnection &operator=(const WaylandConnection &) = delete;

    // Connects and learns the globals; false when there is no compositor.
    bool connect();
    // Whether the compositor offers what a layer surface needs.
    bool offersLayerShell() const { return shell && compositor && shm; }
    // From now on its events are read as they arrive, between the program's others.
    void watch();
    void stopWatching();
    // Sends what was asked; waits for the compositor's answer to all of it.
    void flush();
    void roundtrip();

    wl_display *display = nullptr;
    wl_compositor *compositor = nullptr;
    wl_shm *shm = nullptr;
    wl_seat *seat = nullptr;
    wl_output *output = nullptr; // the first screen announced
    zwlr_layer_shell_v1 *shell = nullptr;

signals:
    // The compositor went away; emitted from the event loop, never inside a call.
    void lost();

private:
    void dispatch();

    wl_registry *registry_ = nullptr;
    QSocketNotifier *notifier_ = nullptr;
};
