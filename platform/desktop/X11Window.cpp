/*
 * Sets and reads window properties and the input focus with plain xcb calls. The functions that
 * take a widget borrow Qt's own connection and return early when there is none;
 * X11WorkAreaBottomRows() opens and closes a connection itself. Requests that change something are
 * only queued by xcb, so those functions end with a flush, while waiting for a reply sends the
 * queue by itself. Replies are allocated by xcb and freed here.
 */
#include "platform/desktop/X11Window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>

namespace {

// Null without an application object or on another platform plugin. The connection stays Qt's and
// must not be closed by callers.
xcb_connection_t *x11Connection()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer on each call. The 0 asks for the atom to be created if it is new;
// a failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return a;
}

// Format 8 makes the length a count of bytes, so NULs inside the text are kept and none is added
// at the end.
void setText(xcb_connection_t *c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type, const QByteArray &text)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 8, uint32_t(text.size()), text.constData());
}

} // namespace

void NameX11Window(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
    if (!c || !window || id.isEmpty())
        return;
    const auto w = xcb_window_t(window->winId());
    // Instance and class, each ended by a NUL: the instance stays the
    // program's name (what users' window rules match), the class is the
    // application's id, which the menu entry names as its StartupWMClass.
    const QByteArray wmClass = QCoreApplication::applicationName().toUtf8() + '\0' + id + '\0';
    // With a program name of 4 bytes and the id org.lumo.Player (15), the value is 4 + 1 + 15 + 1
    // = 21 bytes.
    setText(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, wmClass);
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    setText(c, w, atom(c, "_GTK_APPLICATION_ID"), utf8, id);
    setText(c, w, atom(c, "_KDE_NET_WM_DESKTOP_FILE"), utf8, id);
    xcb_flush(c);
}

void KeepX11WindowOutOfTaskList(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window)
        return;
    // Qt adds its own states to these when it maps the window.
    const std::array<xcb_atom_t, 2> states{atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), atom(c, "_NET_WM_STATE_SKIP_PAGER")};
    // Replaces the whole state list. With format 32 the length counts atoms, here 2, not bytes.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom(c, "_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, uint32_t(states.size()), states.data());
    xcb_flush(c);
}

void ReleaseX11Focus(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    // winId() would create a native window for a widget that has none yet; the attribute check
    // avoids that.
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created))
        return;
    xcb_get_input_focus_reply_t *focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool ours = focus && focus->focus == xcb_window_t(window->winId());
    free(focus);
    if (!ours)
        return;
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    xcb_flush(c);
}

std::optional<bool> X11WindowManagerCallsActive(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window || !window->testAttribute(Qt::WA_WState_Created))
        return std::nullopt;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return std::nullopt;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<bool> active;
    // Type, format and length are checked before the value is read, since a missing property still
    // brings a reply, with no data in it.
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        active = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply)) == xcb_window_t(window->winId());
    free(reply);
    return active;
}

int X11WorkAreaBottomRows()
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through an error object, which still has to be released by
    // xcb_disconnect.
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return 0;
    }
    int rows = 0;
    if (xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data) {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL, 0, 4), nullptr);
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
            const auto *area = static_cast<const uint32_t *>(xcb_get_property_value(reply));
            // The four values are x, y, width and height of the first desktop's area. On a screen
            // 1080 high, y 32 and height 1004 end at 1036, which leaves 44 rows. The sum is made
            // in 64 bits so it cannot wrap; an end at or past the screen's edge leaves 0.
            const long long bottom = (long long)area[1] + area[3];
            if (bottom > 0 && bottom < screen->height_in_pixels)
                rows = int(screen->height_in_pixels - bottom);
        }
        free(reply);
    }
    xcb_disconnect(c);
    return rows;
}
