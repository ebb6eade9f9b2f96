// lumo_bench_traywatch: times a program's start to the moment its icon is
// mapped inside the tray host's "panel" window.
//
//   lumo_bench_traywatch PANEL_ID TIMEOUT_MS COMMAND [ARGS...]
//
// Watches the panel (and every window created or reparented under it) for
// structure events before it starts COMMAND in a session of its own, so the
// result does not depend on a polling interval: it is the X server's own
// order of events, read as they arrive (sub-millisecond). Prints
//   pid=N map_ms=T expose_ms=E
// where map_ms is the first map of a window the tray reparented under the
// panel (the docked icon; failing that, the first new window of more than
// 1x1 pixels) and expose_ms the icon's first expose (-1 if none came within
// 500 ms of the map). The program is left running (its stdout goes to stderr,
// so the caller reading ours to its end is not held up): the caller stops it.
// Exit status 0 when the icon came, 2 on time-out (pid still printed).
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <set>
#include <signal.h>
#include <unistd.h>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

xcb_connection_t *conn;
std::set<xcb_window_t> watched;   // windows whose substructure we follow
std::set<xcb_window_t> initial;   // what was there before the program started
std::set<xcb_window_t> clients;   // windows reparented under the panel (docked icons)

void watch(xcb_window_t w, bool newWindow)
{
    if (!watched.insert(w).second)
        return;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                          | XCB_EVENT_MASK_EXPOSURE;
    xcb_change_window_attributes(conn, w, XCB_CW_EVENT_MASK, &mask);
    // Children that arrived before the selection took effect.
    auto *tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, w), nullptr);
    if (!tree)
        return;
    const xcb_window_t *kids = xcb_query_tree_children(tree);
    const int n = xcb_query_tree_children_length(tree);
    for (int i = 0; i < n; ++i) {
        if (!newWindow)
            initial.insert(kids[i]);
        watch(kids[i], newWindow);
    }
    free(tree);
}

bool biggerThanOne(xcb_window_t w)
{
    auto *g = xcb_get_geometry_reply(conn, xcb_get_geometry(conn, w), nullptr);
    if (!g)
        return false;
    const bool big = g->width > 1 || g->height > 1;
    free(g);
    return big;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PANEL_ID TIMEOUT_MS COMMAND [ARGS...]\n", argv[0]);
        return 64;
    }
    const auto panel = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const double timeoutMs = std::atof(argv[2]);
    conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) {
        std::fprintf(stderr, "traywatch: no X display\n");
        return 1;
    }
    initial.insert(panel);
    watch(panel, false);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); // round trip: selections active

    const double t0 = nowMs();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 1;
    }
    if (pid == 0) {
        setsid();
        // Our stdout carries the result alone; the caller reads it to its end.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        execvp(argv[3], argv + 3);
        std::perror("execvp");
        _exit(127);
    }

    double mapMs = -1, exposeMs = -1, firstNewMapMs = -1;
    xcb_window_t icon = XCB_NONE;
    const int fd = xcb_get_file_descriptor(conn);
    for (;;) {
        const double now = nowMs();
        double deadline = t0 + timeoutMs;
        if (mapMs >= 0)
            deadline = std::min(deadline, t0 + mapMs + 500);
        if (now >= deadline)
            break;
        pollfd p{fd, POLLIN, 0};
        xcb_generic_event_t *ev = xcb_poll_for_event(conn);
        if (!ev) {
            if (poll(&p, 1, static_cast<int>(deadline - now) + 1) < 0 && errno != EINTR)
                break;
            ev = xcb_poll_for_event(conn);
            if (!ev) {
                if (xcb_connection_has_error(conn))
                    break;
                continue;
            }
        }
        const double t = nowMs() - t0;
        if (getenv("TRAYWATCH_TRACE"))
            std::fprintf(stderr, "%8.2f ms event %d\n", t, ev->response_type & 0x7f);
        switch (ev->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            auto *e = reinterpret_cast<xcb_create_notify_event_t *>(ev);
            if (watched.count(e->parent))
                watch(e->window, true);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            auto *e = reinterpret_cast<xcb_reparent_notify_event_t *>(ev);
            if (watched.count(e->parent)) {
                clients.insert(e->window);
                watch(e->window, true);
            }
            break;
        }
        case XCB_MAP_NOTIFY: {
            auto *e = reinterpret_cast<xcb_map_notify_event_t *>(ev);
            // The icon is the program's window that the tray reparented into a
            // socket of its own; the socket itself is mapped a little earlier.
            if (mapMs < 0 && clients.count(e->window)) {
                mapMs = t;
                icon = e->window;
            } else if (firstNewMapMs < 0 && !initial.count(e->window) && watched.count(e->window)
                       && biggerThanOne(e->window)) {
                firstNewMapMs = t;
            }
            break;
        }
        case XCB_EXPOSE: {
            auto *e = reinterpret_cast<xcb_expose_event_t *>(ev);
            if (mapMs >= 0 && exposeMs < 0 && e->window == icon)
                exposeMs = t;
            break;
        }
        default:
            break;
        }
        free(ev);
        if (exposeMs >= 0)
            break;
    }
    if (mapMs < 0)
        mapMs = firstNewMapMs; // no reparenting seen: the first new window of icon size
    std::printf("pid=%d map_ms=%.2f expose_ms=%.2f\n", static_cast<int>(pid), mapMs, exposeMs);
    std::fflush(stdout);
    xcb_disconnect(conn);
    return mapMs >= 0 ? 0 : 2;
}
