"""Runs inside a shell test's session, as its user: looks at the desktop and acts
on it as a user would, and answers in JSON on stdout.

  mpris PROPERTY                    the player's MPRIS property (PlaybackStatus, Volume)
  items                             the watcher's registered StatusNotifierItems
  gnome-windows                     the windows mutter manages, and the focused one
  gnome-tray                        the AppIndicator extension's icons in the top bar
  gnome-alive                       whether the shell answers
  gnome-overview-off                leaves the overview shown at start
  gnome-click X Y BUTTON COUNT AHEAD_MS
  gnome-press X Y AHEAD_MS / gnome-release X Y AHEAD_MS / gnome-move X Y
  gnome-wheel X Y up|down           one notch of a mouse wheel
  gnome-key KEYSYM...               keys pressed and released
  sway-tree                         sway's windows: name, app id / X11 class, place, focus
  x11-windows                       the X server's mapped top-level windows: name, class, place,
                                    override-redirect, depth, and the focused one
  kwin-windows LOG                  the windows KWin manages (a KWin script prints them into
                                    KWin's log LOG): caption, class, place, active, desktop file,
                                    task-bar and attention state
  sni-activate                      the player's item activated, as Plasma's tray does
  kwin-pixels X,Y...                the screen's colour at each point, by KWin's screenshot

GNOME's virtual devices (Clutter's) take event times from the caller: AHEAD_MS
puts them that far ahead of the compositor's clock (mutter then refuses to
move the focus off a window that goes, and aborts); 0 gives the times a real
device gives.
"""
import json
import subprocess
import sys

import dbus


def session():
    return dbus.SessionBus()


def gnome_eval(js):
    shell = session().get_object("org.gnome.Shell", "/org/gnome/Shell")
    ok, result = dbus.Interface(shell, "org.gnome.Shell").Eval(js)
    if not ok:
        raise SystemExit("eval failed: %s" % result)
    # The shell answers with its result as JSON, and the scripts give theirs
    # as JSON text already.
    value = json.loads(str(result)) if str(result) else None
    return json.loads(value) if isinstance(value, str) else value


def pointer(ahead_ms):
    return """
const Clutter = imports.gi.Clutter; const GLib = imports.gi.GLib;
if (!global._lumoPointer) global._lumoPointer = Clutter.get_default_backend().get_default_seat()
    .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
const d = global._lumoPointer; let t = GLib.get_monotonic_time() - 20000 + %d;
""" % (int(ahead_ms) * 1000)


def main(args):
    c = args[0]
    if c == "mpris":
        player = session().get_object("org.mpris.MediaPlayer2.lumoplayer", "/org/mpris/MediaPlayer2")
        value = dbus.Interface(player, "org.freedesktop.DBus.Properties").Get("org.mpris.MediaPlayer2.Player",
                                                                              args[1])
        return float(value) if isinstance(value, dbus.Double) else str(value)
    if c == "items":
        watcher = session().get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        return [str(s) for s in dbus.Interface(watcher, "org.freedesktop.DBus.Properties").Get(
            "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")]
    if c == "gnome-windows":
        return gnome_eval("""JSON.stringify({windows: global.get_window_actors().map(a => { const w = a.meta_window;
            const r = w.get_frame_rect(); return {title: w.get_title(), cls: w.get_wm_class(), x: r.x, y: r.y,
            w: r.width, h: r.height, x11: w.get_client_type() != 0, focus: w.has_focus(), type: w.get_window_type(),
            visible: a.visible}; }), focus: global.display.focus_window ? global.display.focus_window.get_title() : null,
            workArea: (() => { const r = global.workspace_manager.get_active_workspace().get_work_area_all_monitors();
            return [r.x, r.y, r.width, r.height]; })()})""")
    if c == "gnome-tray":
        return gnome_eval("""const Main = imports.ui.main; JSON.stringify(Object.keys(Main.panel.statusArea)
            .filter(k => /appindicator/i.test(k)).map(k => { const x = Main.panel.statusArea[k];
            const [px, py] = x.get_transformed_position(); const [w, h] = x.get_transformed_size();
            return {name: k, x: px, y: py, w: w, h: h, visible: x.visible}; }))""")
    if c == "gnome-alive":
        return gnome_eval("JSON.stringify(true)")
    if c == "gnome-overview-off":
        return gnome_eval("imports.ui.main.overview.hide(); JSON.stringify(true)")
    if c == "gnome-click":
        x, y, button, count, ahead = map(int, args[1:6])
        js = pointer(ahead) + "d.notify_absolute_motion(t, %d, %d);" % (x, y)
        for _ in range(count):
            js += ("t += 3000; d.notify_button(t, %d, Clutter.ButtonState.PRESSED);"
                   "t += 3000; d.notify_button(t, %d, Clutter.ButtonState.RELEASED);") % (button, button)
        return gnome_eval(js + "JSON.stringify(true)")
    if c in ("gnome-press", "gnome-release"):
        x, y, ahead = map(int, args[1:4])
        state = "PRESSED" if c == "gnome-press" else "RELEASED"
        return gnome_eval(pointer(ahead) + "d.notify_absolute_motion(t, %d, %d); d.notify_button(t + 1000, 1, "
                          "Clutter.ButtonState.%s); JSON.stringify(true)" % (x, y, state))
    if c == "gnome-move":
        return gnome_eval(pointer(0) + "d.notify_absolute_motion(t, %d, %d); JSON.stringify(true)"
                          % (int(args[1]), int(args[2])))
    if c == "gnome-wheel":
        return gnome_eval(pointer(0) + "d.notify_absolute_motion(t, %d, %d); d.notify_discrete_scroll(t + 1000, "
                          "Clutter.ScrollDirection.%s, Clutter.ScrollSource.WHEEL); JSON.stringify(true)"
                          % (int(args[1]), int(args[2]), args[3].upper()))
    if c == "gnome-key":
        js = """const Clutter = imports.gi.Clutter; const GLib = imports.gi.GLib;
          if (!global._lumoKeyboard) global._lumoKeyboard = Clutter.get_default_backend().get_default_seat()
              .create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
          const k = global._lumoKeyboard; let t = GLib.get_monotonic_time() - 20000;"""
        for name in args[1:]:
            js += ("t += 2000; k.notify_keyval(t, Clutter.KEY_%s, Clutter.KeyState.PRESSED);"
                   "t += 2000; k.notify_keyval(t, Clutter.KEY_%s, Clutter.KeyState.RELEASED);") % (name, name)
        return gnome_eval(js + "JSON.stringify(true)")
    if c == "sway-tree":
        tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], capture_output=True, check=True).stdout)
        found = []

        def walk(node):
            if node.get("pid") is not None:
                # The client's own area (within sway's border and title bar, if any).
                r = dict(node["rect"])
                inner = node.get("window_rect") or {"x": 0, "y": 0, "width": r["width"], "height": r["height"]}
                r = {"x": r["x"] + inner["x"], "y": r["y"] + inner["y"], "width": inner["width"],
                     "height": inner["height"]}
                found.append({"title": node.get("name"), "app_id": node.get("app_id"),
                              "cls": (node.get("window_properties") or {}).get("class"),
                              "x": r["x"], "y": r["y"], "w": r["width"], "h": r["height"],
                              "focus": node.get("focused"), "shell": node.get("shell")})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found
    if c == "x11-windows":
        return x11_windows()
    if c == "kwin-windows":
        return kwin_windows(args[1])
    if c == "kwin-pixels":
        return [kwin_pixel(*map(int, point.split(","))) for point in args[1:]]
    if c == "sni-activate":
        item = main(["items"])[0]
        name, _, path = item.partition("/")
        obj = session().get_object(name, "/" + path if path else "/StatusNotifierItem")
        dbus.Interface(obj, "org.kde.StatusNotifierItem").Activate(dbus.Int32(0), dbus.Int32(0))
        return True
    raise SystemExit(__doc__)


KWIN_SCRIPT = """
var out = [];
var cl = workspace.clientList();
for (var i = 0; i < cl.length; i++) {
  var c = cl[i]; var g = c.frameGeometry;
  out.push({caption: c.caption, cls: String(c.resourceClass), x: g.x, y: g.y, w: g.width, h: g.height,
    active: c.active, desktopFile: String(c.desktopFileName), skipTaskbar: c.skipTaskbar,
    demandsAttention: c.demandsAttention, dock: c.dock});
}
print("LUMOWINDOWS%s " + JSON.stringify(out));
"""


def kwin_windows(log):
    import os
    import time
    mark = "%d" % int(time.time() * 1000000)
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "kwin-windows.js")
    with open(path, "w") as f:
        f.write(KWIN_SCRIPT % mark)
    scripting = dbus.Interface(session().get_object("org.kde.KWin", "/Scripting"), "org.kde.kwin.Scripting")
    name = "lumowindows" + mark
    scripting.loadScript(path, name, signature="ss")
    scripting.start()
    try:
        for _ in range(50):
            with open(log, errors="replace") as f:
                lines = [line for line in f if "LUMOWINDOWS" + mark in line]
            if lines:
                return json.loads(lines[-1].split("LUMOWINDOWS" + mark + " ", 1)[1])
            time.sleep(0.1)
        return None
    finally:
        scripting.unloadScript(name)


def kwin_pixel(x, y):
    import os
    r, w = os.pipe()
    shot = dbus.Interface(session().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"), "org.kde.KWin.ScreenShot2")
    shot.CaptureArea(x, y, dbus.UInt32(1), dbus.UInt32(1), {"native-resolution": True}, dbus.types.UnixFd(w))
    os.close(w)
    data = b""
    while True:
        chunk = os.read(r, 4096)
        if not chunk:
            break
        data += chunk
    os.close(r)
    return [data[2], data[1], data[0]]  # blue, green, red, alpha in memory


def x11_windows():
    out = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, check=True).stdout
    ids = [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")]
    focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    windows = []
    for wid in ids:
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
        if "IsViewable" not in info:
            continue
        fields = {}
        for line in info.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                fields[key.strip()] = value.strip()
        props = subprocess.run(["xprop", "-id", wid, "WM_CLASS", "_NET_WM_NAME", "_GTK_APPLICATION_ID",
                                "_KDE_NET_WM_DESKTOP_FILE"], capture_output=True, text=True).stdout
        windows.append({"id": int(wid, 16), "x": int(fields.get("Absolute upper-left X", 0)),
                        "y": int(fields.get("Absolute upper-left Y", 0)), "w": int(fields.get("Width", 0)),
                        "h": int(fields.get("Height", 0)), "depth": int(fields.get("Depth", 0)),
                        "overrideRedirect": fields.get("Override Redirect State") == "yes", "props": props})
    return {"windows": windows, "focus": int(focus) if focus.isdigit() else None}


print(json.dumps(main(sys.argv[1:])))
