#!/usr/bin/env python3
"""The player on a real desktop shell, as a user meets it, in both modes: as an
X11 client (its default wherever DISPLAY is set) and natively on Wayland.

    tst_shells.py gnome     GNOME Shell 43, headless, with the AppIndicator extension
    tst_shells.py sway      sway with waybar's tray
    tst_shells.py plasma    KDE Plasma (kwin_wayland and plasmashell), driven by its tray's calls

For each mode: the notice of the day comes up at the bottom right of the work
area without taking the keyboard; the icon's click shows the window with the
keyboard (Space plays, again stops); the window is known by the application's
id; a drag of the title strip and the hide mark leave the shell alive and the
keyboard where it was; the window comes back where it was left where the
shell lets a client place it; a wheel notch on the icon is one step of the
volume. Each run's log is build/tests/shell-runs/NAME/trial.log.
"""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desk  # noqa: E402
from desk import Failure, wait_for  # noqa: E402

NOTICE_TITLE = "Lumo网络电台通知"
MAIN_TITLE = "Lumoplayer"
APP_ID = "org.lumo.Player"
RIGHT_MARGIN = 13            # the notice's distance from the work area's right edge
STRIP = (100, 12)            # a point of the main window's title strip
HIDE_MARK = (332, 12)        # the hide mark, in the main window
# One step of the volume knob as MPRIS reports it (a notch on the icon is one
# step; two would be twice this).
ONE_STEP = 0.03


def check(condition, what):
    if not condition:
        raise Failure(what)


def named(windows, title):
    return next((w for w in windows if w.get("title") == title), None)


class Trial:
    def __init__(self, kind):
        self.d = desk.Desktop(kind)
        self.results = []

    def volume(self):
        return self.d.driver("mpris", "Volume")

    def status(self):
        return self.d.driver("mpris", "PlaybackStatus")

    def key_until(self, press, key, what, condition, tries=3):
        """Presses key until condition holds (the desktop says playing as soon
        as the request stands). A key that comes the instant a window is
        mapped can reach the toolkit before it knows it has the keyboard, and
        is dropped: a user's never comes that soon."""
        for _ in range(tries):
            press(key)
            try:
                return wait_for(what, condition, 5)
            except Failure:
                pass
        raise Failure("%s, after %d presses" % (what, tries))

    def keys_play_and_stop(self, press):
        self.key_until(press, "space", "Space to play", lambda: self.status() == "Playing")
        self.key_until(press, "space", "Space again to stop", lambda: self.status() == "Stopped")

    def wheel_is_one_step(self, turn):
        before = wait_for("the volume", lambda: self.volume() is not None and [self.volume()])[0]
        turn()
        after = wait_for("the wheel to turn the volume", lambda: (lambda v: v != before and [v])(self.volume()), 10)[0]
        change = round(after - before, 4)
        check(0 < change <= ONE_STEP + 0.005, "one notch up turned the volume by %s (one step is %s)"
              % (change, ONE_STEP))

    def x11_notice_at(self, env, bottom, where):
        """The notice as an X11 client: past the window manager, its bottom right
        corner RIGHT_MARGIN in from the screen's right edge, on row `bottom`."""
        seen = wait_for("the notice", lambda: (lambda s: [w for w in s["windows"] if NOTICE_TITLE in w["props"]]
                                               and s)(self.d.driver("x11-windows", env=env)), 30)
        notice = [w for w in seen["windows"] if NOTICE_TITLE in w["props"]][0]
        check((notice["x"] + notice["w"], notice["y"] + notice["h"]) == (desk.WIDTH - RIGHT_MARGIN, bottom),
              "the notice at %s, not at the bottom right %s" % (notice, where))
        check(notice["overrideRedirect"], "the notice is a window the window manager manages")
        # Where X runs under a compositor the window's shape is not honoured:
        # only a window with an alpha channel can leave its unrevealed part unseen.
        check(notice["depth"] == 32, "the notice's unrevealed part cannot be transparent (depth %d)"
              % notice["depth"])
        return notice

    def stop_player(self, player):
        player.terminate()
        try:
            player.wait(20)
        except subprocess.TimeoutExpired:
            player.kill()
            player.wait(10)

    def run(self, modes):
        failed = []
        try:
            self.d.up()
            self.shell_up()
            for mode in modes:
                try:
                    self.mode(mode)
                    print("PASS %s %s" % (self.d.kind, mode))
                except Failure as e:
                    failed.append(mode)
                    print("FAIL %s %s: %s" % (self.d.kind, mode, e))
                    if not self.shell_alive():
                        print("the shell is gone: the later modes cannot run")
                        failed += [m for m in modes[modes.index(mode) + 1:]]
                        break
        finally:
            self.d.down()
        print("log: %s/trial.log" % self.d.run)
        return 1 if failed else 0


class Gnome(Trial):
    WAYLAND = "lumo-gnome"

    def shell_up(self):
        d = self.d
        conf = os.path.join(desk.HERE, "conf")
        with open(os.path.join(conf, "system-bus.conf")) as f:
            bus_conf = f.read().replace("@SOCKET@", d.run + "/system_bus_socket")
        with open(d.run + "/system-bus.conf", "w") as f:
            f.write(bus_conf)
        d.background("sysbus", ["dbus-daemon", "--config-file=" + d.run + "/system-bus.conf", "--nofork"])
        wait_for("the system bus", lambda: os.path.exists(d.run + "/system_bus_socket"), 10)
        extensions = d.run + "/home/.local/share/gnome-shell/extensions"
        d.output(["mkdir", "-p", extensions])
        d.output(["cp", "-r", os.path.join(conf, "shell-helper@lumo"), extensions])
        d.output(["gsettings", "set", "org.gnome.shell", "enabled-extensions",
                  '["ubuntu-appindicators@ubuntu.com", "shell-helper@lumo"]'])
        d.output(["gsettings", "set", "org.gnome.shell", "welcome-dialog-last-shown-version", "99"])
        d.env.update({"WAYLAND_DISPLAY": self.WAYLAND,
                      "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=%s/system_bus_socket" % d.run,
                      "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland", "XDG_SESSION_DESKTOP": "gnome"})
        self.shell = d.background("gnome-shell", ["gnome-shell", "--headless", "--wayland", "--wayland-display="
                                                  + self.WAYLAND, "--virtual-monitor", "%dx%d" % (desk.WIDTH,
                                                                                                   desk.HEIGHT),
                                                  "--sm-disable"])
        wait_for("GNOME Shell to answer", lambda: d.driver("gnome-alive"), 90, 0.5)
        wait_for("the extension's watcher", lambda: d.driver("items") is not None, 30, 0.5)
        auth = wait_for("mutter's Xwayland", lambda: [f for f in os.listdir(d.run + "/xdg")
                                                      if f.startswith(".mutter-Xwaylandauth")], 60, 0.5)
        self.x11 = {"DISPLAY": ":0", "XAUTHORITY": d.run + "/xdg/" + auth[0]}
        d.driver("gnome-overview-off")
        # Clutter's first virtual keyboard loses the first key it sends.
        d.driver("gnome-key", "Shift_L")

    def shell_alive(self):
        return self.shell.poll() is None and bool(self.d.driver("gnome-alive"))

    def windows(self):
        return self.d.driver("gnome-windows") or {"windows": [], "focus": None}

    def mode(self, mode):
        d = self.d
        x11 = mode == "x11"
        env = dict(self.x11, QT_QPA_PLATFORM="xcb") if x11 else {"QT_QPA_PLATFORM": "wayland", "DISPLAY": None}
        player = d.start_player("player-" + mode, env)
        try:
            self.exercise(x11, player.pid)
        finally:
            self.stop_player(player)
            wait_for("the player's windows and icon to go", lambda: not named(self.windows()["windows"], MAIN_TITLE)
                     and not named(self.windows()["windows"], NOTICE_TITLE) and not d.driver("gnome-tray"), 20)

    def icon(self, pid):
        """The centre of this player's icon in the top bar (its item is named by its process)."""
        icon = wait_for("the icon in the top bar", lambda: [i for i in self.d.driver("gnome-tray") or []
                                                            if i["visible"] and "-%d-" % pid in i["name"]], 30)[0]
        return int(icon["x"] + icon["w"] / 2), int(icon["y"] + icon["h"] / 2)

    def exercise(self, x11, pid):
        d = self.d
        ix, iy = self.icon(pid)
        seen = wait_for("the notice", lambda: (lambda s: named(s["windows"], NOTICE_TITLE) and s)(self.windows()), 30)
        notice = named(seen["windows"], NOTICE_TITLE)
        # Natively the notice is an ordinary toplevel on GNOME (mutter offers
        # no layer shell and no way for a client to keep a window out of the
        # focus): mutter places it and may give it the keyboard.
        if x11:
            check(seen["focus"] != NOTICE_TITLE, "the notice took the keyboard")
            ax, ay, aw, ah = seen["workArea"]
            check((notice["x"] + notice["w"], notice["y"] + notice["h"]) == (ax + aw - RIGHT_MARGIN, ay + ah),
                  "the notice at %s, not at the bottom right of the work area %s" % (notice, seen["workArea"]))
        # mutter places a native toplevel itself: no client may (GNOME has no layer shell).

        # The icon's double click shows the window, with the keyboard.
        d.driver("gnome-click", ix, iy, 1, 2, 0)
        shown = wait_for("the window with the keyboard", lambda: (lambda s: s["focus"] == MAIN_TITLE and s)(
            self.windows()), 15)
        window = named(shown["windows"], MAIN_TITLE)
        check(window["cls"] == APP_ID, "the window's class is %r, not %s" % (window["cls"], APP_ID))
        self.keys_play_and_stop(lambda key: d.driver("gnome-key", key))

        # A drag of the title strip, then the hide mark, with the notice up.
        # Event times as real devices give them: with times ahead of the
        # shell's clock (as a harness once sent) mutter can abort on any
        # focused window that goes, in either mode, whatever the client does.
        ahead = 0
        x, y = window["x"], window["y"]
        d.driver("gnome-press", x + STRIP[0], y + STRIP[1], ahead)
        # mutter takes the drag over once the player has seen the press: the
        # pointer goes on moving until the window follows it.
        step = iter(range(1, 1000))
        wait_for("the drag to move the window", lambda: (lambda k: (
            d.driver("gnome-move", x + STRIP[0] + 30 + k % 2, y + STRIP[1] + 19),
            (lambda w: w and (w["x"], w["y"]) != (x, y))(named(self.windows()["windows"], MAIN_TITLE)))[1])(
            next(step)), 10)
        d.driver("gnome-move", x + STRIP[0] + 150, y + STRIP[1] + 100)
        moved = wait_for("the window to follow the pointer", lambda: (lambda w: w and w["x"] >= x + 100 and w)(
            named(self.windows()["windows"], MAIN_TITLE)), 10)
        d.driver("gnome-release", x + STRIP[0] + 150, y + STRIP[1] + 100, ahead)
        d.driver("gnome-click", moved["x"] + HIDE_MARK[0], moved["y"] + HIDE_MARK[1], 1, 1, ahead)
        wait_for("the hide mark to hide the window", lambda: self.shell.poll() is not None or not (
            lambda w: w and w["visible"])(named(self.windows()["windows"], MAIN_TITLE)), 10)
        check(self.shell_alive(), "GNOME Shell ended when the hide mark hid the window")
        if x11:
            check(self.windows()["focus"] != NOTICE_TITLE, "the notice took the keyboard when the window went")

        # Shown again: where it was left (mutter lets an X11 client place its window).
        ix, iy = self.icon(pid)
        d.driver("gnome-click", ix, iy, 1, 2, 0)
        again = wait_for("the window again", lambda: (lambda w: w and w["visible"] and w)(
            named(self.windows()["windows"], MAIN_TITLE)), 15)
        d.note("left at %d,%d, back at %d,%d" % (moved["x"], moved["y"], again["x"], again["y"]))
        if x11:
            check((again["x"], again["y"]) == (moved["x"], moved["y"]),
                  "the window came back at %d,%d, not where it was left (%d,%d)"
                  % (again["x"], again["y"], moved["x"], moved["y"]))

        ix, iy = self.icon(pid)
        self.wheel_is_one_step(lambda: d.driver("gnome-wheel", ix, iy, "up"))


class Sway(Trial):
    ICON = (1213, 17)        # waybar's tray, with this configuration
    BUTTONS = {1: 272, 2: 274, 3: 273}
    KEYS = {"space": 57, "Escape": 1}

    def shell_up(self):
        d = self.d
        conf = os.path.join(desk.HERE, "conf")
        d.env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
                      "WLR_HEADLESS_OUTPUTS": "1", "XDG_CURRENT_DESKTOP": "sway", "XDG_SESSION_TYPE": "wayland"})
        self.shell = d.background("sway", ["sway", "-c", os.path.join(conf, "sway.conf")])
        xdg = d.run + "/xdg"
        wait_for("sway's sockets", lambda: [f for f in os.listdir(xdg) if f.startswith("wayland-")
                                            and not f.endswith(".lock")] and
                 [f for f in os.listdir(xdg) if f.startswith("sway-ipc.")], 30)
        socket = sorted(f for f in os.listdir(xdg) if f.startswith("wayland-") and not f.endswith(".lock"))[0]
        ipc = [f for f in os.listdir(xdg) if f.startswith("sway-ipc.")][0]
        d.env.update({"WAYLAND_DISPLAY": socket, "SWAYSOCK": xdg + "/" + ipc})
        self.input = subprocess.Popen(d._argv([os.path.join(desk.BINARY, "tests", "virtual_input"),
                                               str(desk.WIDTH), str(desk.HEIGHT)], True, None),
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        check(self.input.stdout.readline().startswith("ready"), "no virtual input device")
        d.background("waybar", ["waybar", "-c", os.path.join(conf, "waybar.json"), "-s",
                                os.path.join(conf, "waybar.css")])
        wait_for("waybar's tray", lambda: d.driver("items") is not None, 30, 0.5)
        # A window of another program with the keyboard, as when the notice comes.
        d.background("holder", ["python3", "-c", FOCUS_HOLDER], {"GDK_BACKEND": "wayland"})
        wait_for("the window holding the keyboard", lambda: (lambda w: w and w["focus"])(
            named(self.tree(), "focus-holder")), 30)
        wait_for("sway's Xwayland", lambda: os.path.exists("/proc/%d/root/tmp/.X11-unix/X0" % d.holder), 30)

    def shell_alive(self):
        return self.shell.poll() is None

    def send(self, line):
        self.input.stdin.write(line + "\n")
        wait_for("the virtual device", lambda: self.input.stdout.readline().startswith("ok"), 10)

    def click(self, x, y, button=1):
        self.send("m %d %d" % (x, y))
        self.send("b %d 1" % self.BUTTONS[button])
        self.send("b %d 0" % self.BUTTONS[button])

    def tree(self):
        return self.d.driver("sway-tree") or []

    def focused(self):
        return next((w["title"] for w in self.tree() if w["focus"]), None)

    def settled(self, what):
        """The main window, once sway has placed it: the same place twice running."""
        last = [None]

        def same():
            w = named(self.tree(), MAIN_TITLE)
            place = w and (w["x"], w["y"], w["w"], w["h"])
            settled = place is not None and place == last[0]
            last[0] = place
            return settled and w
        return wait_for(what, same, 15, 0.2)

    def mode(self, mode):
        d = self.d
        x11 = mode == "x11"
        env = {"QT_QPA_PLATFORM": "xcb", "DISPLAY": ":0"} if x11 else {"QT_QPA_PLATFORM": "wayland"}
        # The keyboard is with the other program's window when the player starts.
        self.click(200, 200)  # the holder fills the screen's tiled area
        wait_for("the holder to have the keyboard", lambda: self.focused() == "focus-holder", 10)
        player = d.start_player("player-" + mode, env)
        try:
            self.exercise(x11, env)
        finally:
            self.stop_player(player)

    def notice_pixel(self):
        # The notice's background, bottom right; sway's own is #3a5a40.
        code, out = self.d.output(["sh", "-c", "grim -t ppm -g '%d,%d 1x1' - | tail -c 3 | od -An -tu1"
                                   % (desk.WIDTH - RIGHT_MARGIN - 40, desk.HEIGHT - 20)])
        return tuple(int(v) for v in out.split()) if code == 0 and out.split() else None

    def exercise(self, x11, env):
        d = self.d
        wait_for("the icon in waybar's tray", lambda: d.driver("items"), 30)
        if x11:
            # waybar takes the top 30 rows: the work area is the rest.
            self.x11_notice_at(env, desk.HEIGHT, "of the work area")
        wait_for("the notice on the screen", lambda: (lambda p: p and p != (0x3a, 0x5a, 0x40))(self.notice_pixel()),
                 30)
        check(self.focused() == "focus-holder", "the notice took the keyboard")

        # The icon's click shows the window, with the keyboard.
        self.click(*self.ICON)
        wait_for("the window with the keyboard", lambda: self.focused() == MAIN_TITLE, 15)
        window = self.settled("the window placed")
        check((window["cls"] if x11 else window["app_id"]) == APP_ID, "the window is known as %s" % window)
        self.keys_play_and_stop(lambda key: self.send("k %d" % self.KEYS[key]))

        # A drag of the title strip, then the hide mark: the keyboard goes
        # back to the other program's window, not to the notice.
        x, y = window["x"], window["y"]
        self.send("m %d %d" % (x + STRIP[0], y + STRIP[1]))
        self.send("b 272 1")
        # The window manager takes the drag over once the player has seen the
        # press: the pointer goes on moving until the window follows it.
        step = iter(range(1, 1000))
        moved = wait_for("the drag to move the window", lambda: (lambda k: (
            self.send("m %d %d" % (x + STRIP[0] + 30 + k % 2, y + STRIP[1] + 19)),
            (lambda w: w and (w["x"], w["y"]) != (x, y) and w)(named(self.tree(), MAIN_TITLE)))[1])(next(step)), 10)
        self.send("m %d %d" % (x + STRIP[0] + 150, y + STRIP[1] + 100))
        moved = wait_for("the window to follow the pointer", lambda: (lambda w: w and w["x"] >= x + 100 and w)(
            named(self.tree(), MAIN_TITLE)), 10)
        self.send("b 272 0")
        self.click(moved["x"] + HIDE_MARK[0], moved["y"] + HIDE_MARK[1])
        wait_for("the hide mark to hide the window", lambda: not named(self.tree(), MAIN_TITLE), 10)
        check(self.shell_alive(), "sway ended when the hide mark hid the window")
        wait_for("the keyboard back with the other program", lambda: self.focused() == "focus-holder", 10)

        # Shown again; sway places a window it maps itself (see the README).
        self.click(*self.ICON)
        again = self.settled("the window again")
        d.note("left at %d,%d, back at %d,%d" % (moved["x"], moved["y"], again["x"], again["y"]))
        self.click(again["x"] + HIDE_MARK[0], again["y"] + HIDE_MARK[1])
        wait_for("the window hidden", lambda: not named(self.tree(), MAIN_TITLE), 10)

        self.send("m %d %d" % self.ICON)
        self.wheel_is_one_step(lambda: self.send("s -1"))


class Plasma(Trial):
    """KDE Plasma: kwin_wayland (virtual output, Xwayland) and plasmashell. No
    input reaches clients from outside here: it is driven by the D-Bus calls
    Plasma's tray makes."""
    WAYLAND = "lumo-kde"
    PANEL_TOP = 750          # Plasma's default bottom panel is 50 rows high

    def shell_up(self):
        d = self.d
        # The packaged kwin_wayland carries a file capability (cap_sys_resource)
        # that a machine's bounding set may lack, and exec of it then fails: a
        # plain copy runs everywhere.
        kwin = d.run + "/kwin_wayland"
        shutil.copy("/usr/bin/kwin_wayland", kwin)
        os.chmod(kwin, 0o755)
        d.env.update({"XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland", "KDE_FULL_SESSION": "true",
                      "KDE_SESSION_VERSION": "5", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1",
                      "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1"})
        self.shell = d.background("kwin", [kwin, "--virtual", "--width", str(desk.WIDTH), "--height",
                                           str(desk.HEIGHT), "--xwayland", "--socket", self.WAYLAND,
                                           "--no-lockscreen"])
        wait_for("KWin's socket", lambda: os.path.exists(d.run + "/xdg/" + self.WAYLAND), 60)
        wait_for("KWin's Xwayland", lambda: os.path.exists("/proc/%d/root/tmp/.X11-unix/X0" % d.holder), 60)
        d.env.update({"WAYLAND_DISPLAY": self.WAYLAND, "DISPLAY": ":0"})
        # plasmashell aborts without the activity manager, which D-Bus would
        # start only through systemd.
        d.background("kamd", ["/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"])
        d.background("kded", ["kded5"])
        d.background("plasmashell", ["plasmashell", "--no-respawn"], {"QT_QPA_PLATFORM": "wayland"})
        wait_for("Plasma's tray", lambda: d.driver("items") is not None, 60, 0.5)
        wait_for("Plasma's panel", lambda: any(w["dock"] for w in self.windows()), 60, 0.5)

    def shell_alive(self):
        return self.shell.poll() is None

    def windows(self):
        return self.d.driver("kwin-windows", self.d.run + "/logs/kwin.err") or []

    def mode(self, mode):
        d = self.d
        x11 = mode == "x11"
        # Natively too with Xwayland beside it, as in a Plasma session.
        env = {"QT_QPA_PLATFORM": "xcb" if x11 else "wayland"}
        # The screen where the notice will come, before it comes, once the
        # panel has been drawn: the same three times running.
        seen = []
        before = wait_for("the panel drawn", lambda: (
            seen.append(d.driver("kwin-pixels", *self.PANEL_POINTS, self.ABOVE_PANEL)),
            len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3] and seen[-1])[1], 30, 0.5)
        player = d.start_player("player-" + mode, env)
        try:
            self.exercise(x11, env, before)
        finally:
            self.stop_player(player)
            wait_for("the player's windows to go", lambda: not named_kwin(self.windows(), MAIN_TITLE), 20)


    # Points of the panel under the notice's columns (clear of the tray's icons
    # and the clock), and one just above the panel, inside the notice.
    PANEL_POINTS = ["1000,770", "1000,795", "1270,775"]
    ABOVE_PANEL = "1000,740"

    def exercise(self, x11, env, before):
        d = self.d
        wait_for("the icon in Plasma's tray", lambda: d.driver("items"), 30)
        if x11:
            self.x11_notice_at(env, self.PANEL_TOP, "above the panel")
            check(not named_kwin(self.windows(), NOTICE_TITLE), "KWin lists the notice")
        # Up and above the panel, which stays in view.
        wait_for("the notice just above the panel", lambda: d.driver("kwin-pixels", self.ABOVE_PANEL)[0]
                 != before[-1], 30)
        # (The panel is translucent: its colour shifts a little with what lies behind.)
        now = d.driver("kwin-pixels", *self.PANEL_POINTS)
        check(all(abs(a - b) <= 8 for p, q in zip(now, before) for a, b in zip(p, q)),
              "the notice covers the panel (%s, was %s)" % (now, before[:-1]))
        # Plasma's left click on the icon.
        d.driver("sni-activate")
        window = wait_for("the window, active", lambda: (lambda w: w and w["active"] and w)(
            named_kwin(self.windows(), MAIN_TITLE)), 15)
        check(window["desktopFile"] == APP_ID, "KWin names the window's desktop file %r" % window["desktopFile"])
        # Natively only Plasma's own protocol could keep a window out of the
        # task bar; Qt does not speak it.
        if x11:
            check(window["skipTaskbar"], "the window has a task-bar entry")
        check(not window["demandsAttention"], "the window demands attention")
        check(not any(w["demandsAttention"] for w in self.windows()), "a window demands attention")


def named_kwin(windows, caption):
    return next((w for w in windows if w["caption"] == caption), None)


SKIPPED = 77  # CTest's SKIP_RETURN_CODE

FOCUS_HOLDER = """
import gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk
w = Gtk.Window(title='focus-holder'); w.set_default_size(400, 120)
w.add(Gtk.Entry()); w.connect('destroy', Gtk.main_quit); w.show_all(); Gtk.main()
"""


def main():
    if os.geteuid() != 0:
        print("SKIP: the shell tests make namespaces and a session user: run as root")
        return SKIPPED
    kind = sys.argv[1]
    trial = {"gnome": Gnome, "sway": Sway, "plasma": Plasma}[kind](kind)
    return trial.run(["x11", "wayland"])


sys.exit(main())
