"""A real desktop shell for the tests, in a namespace of its own.

Each desktop runs in a private mount and network namespace (its own loopback,
where the station listens on a fixed port nobody else sees, and its own /tmp),
as an ordinary user (sway refuses root; a session is a user's), with its own
runtime folder, session bus and sound server. Everything started in it is
ended, by pid, when the desktop goes down.
"""
import json
import os
import pwd
import shutil
import signal
import subprocess
import time


SOURCE = os.environ["LUMO_SOURCE_DIR"]
BINARY = os.environ["LUMO_BINARY_DIR"]
HERE = os.path.join(SOURCE, "tests", "shells")
PORT = 19210                 # the station, inside the namespace only
USER = "lumoshell"           # the desktop's user, made when missing
WIDTH, HEIGHT = 1280, 800    # the one screen


class Failure(Exception):
    pass


def wait_for(what, condition, timeout=20.0, step=0.1):
    """Returns condition()'s first true value, polling; fails after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("waited %.0f s in vain for %s" % (timeout, what))
        time.sleep(step)


def session_user():
    try:
        entry = pwd.getpwnam(USER)
    except KeyError:
        subprocess.run(["useradd", "--system", "--no-create-home", "--user-group", "--home-dir", "/nonexistent",
                        "--shell", "/usr/sbin/nologin", USER], check=True)
        entry = pwd.getpwnam(USER)
    return entry.pw_uid, entry.pw_gid


class Desktop:
    """One namespace and session. kind: 'gnome' or 'sway'."""

    def __init__(self, kind):
        self.kind = kind
        self.uid, self.gid = session_user()
        self.run = os.path.join(BINARY, "tests", "shell-runs", kind)
        self.holder = None
        self.env = {}
        self.log = open(os.devnull, "w")

    # --- the namespace ---------------------------------------------------
    def up(self):
        shutil.rmtree(self.run, ignore_errors=True)
        for sub in ("home", "xdg", "logs", "pulse", "shots"):
            os.makedirs(os.path.join(self.run, sub))
        os.chmod(os.path.join(self.run, "xdg"), 0o700)
        for root, dirs, files in os.walk(self.run):
            for name in dirs + files:
                os.chown(os.path.join(root, name), self.uid, self.gid)
        os.chown(self.run, self.uid, self.gid)
        self.log = open(os.path.join(self.run, "trial.log"), "a")
        pidfile = os.path.join(self.run, "ns.pid")
        subprocess.Popen(["unshare", "--mount", "--net", "--propagation", "private", "bash",
                          os.path.join(HERE, "ns-init.sh"), pidfile, SOURCE, BINARY],
                         stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log, start_new_session=True)
        wait_for("the namespace", lambda: os.path.exists(pidfile) and open(pidfile).read().strip(), 10)
        self.holder = int(open(pidfile).read())
        run = self.run
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "HOME": run + "/home", "XDG_CONFIG_HOME": run + "/home/.config",
            "XDG_DATA_HOME": run + "/home/.local/share", "XDG_CACHE_HOME": run + "/home/.cache",
            "XDG_RUNTIME_DIR": run + "/xdg", "DBUS_SESSION_BUS_ADDRESS": "unix:path=%s/xdg/bus" % run,
            "PULSE_SERVER": "unix:%s/pulse/native" % run, "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "LANG": "zh_CN.UTF-8", "LC_ALL": "zh_CN.UTF-8", "LUMO_TEST_SETTINGS_HOST": "127.0.0.1:%d" % PORT,
        }
        self.root(["bash", os.path.join(SOURCE, "demo", "station"), "start", run + "/station", str(PORT)],
                  check=True)
        self.root(["python3", os.path.join(SOURCE, "demo", "make-settings"), run + "/station", str(PORT)],
                  check=True)
        self.background("dbus", ["dbus-daemon", "--session", "--nofork",
                                 "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"]])
        wait_for("the session bus", lambda: os.path.exists(run + "/xdg/bus"), 10)
        self.background("pulse", ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                  "--system=false", "-L",
                                  "module-native-protocol-unix socket=%s/pulse/native auth-anonymous=1" % run,
                                  "-L", "module-null-sink sink_name=desk"])
        wait_for("the sound server", lambda: os.path.exists(run + "/pulse/native"), 10)

    def down(self):
        if self.holder is None:
            return
        try:
            self.root(["bash", os.path.join(SOURCE, "demo", "station"), "stop", self.run + "/station"], timeout=30)
        except Exception:
            pass
        ns = os.readlink("/proc/%d/ns/net" % self.holder)
        inside = []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != self.holder:
                try:
                    if os.readlink("/proc/%s/ns/net" % entry) == ns:
                        inside.append(int(entry))
                except OSError:
                    pass
        for pid in inside:
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        end = time.monotonic() + 5
        while time.monotonic() < end and any(os.path.exists("/proc/%d" % p) for p in inside):
            time.sleep(0.1)
        for pid in inside + [self.holder]:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        self.holder = None

    # --- running things in it ----------------------------------------------
    def _argv(self, argv, user, env):
        full = dict(self.env)
        full.update(env or {})
        prefix = ["nsenter", "-t", str(self.holder), "-m", "-n", "--"]
        if user:
            prefix += ["setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.gid, "--clear-groups", "--"]
        return prefix + ["env", "-i"] + ["%s=%s" % kv for kv in full.items() if kv[1] is not None] + list(argv)

    def root(self, argv, check=False, timeout=120):
        return subprocess.run(self._argv(argv, False, None), stdin=subprocess.DEVNULL, stdout=self.log,
                              stderr=self.log, check=check, timeout=timeout)

    def output(self, argv, env=None, timeout=30):
        r = subprocess.run(self._argv(argv, True, env), stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=timeout, text=True)
        return r.returncode, r.stdout

    def background(self, name, argv, env=None, stdin=subprocess.DEVNULL):
        out = open(os.path.join(self.run, "logs", name + ".out"), "w")
        err = open(os.path.join(self.run, "logs", name + ".err"), "w")
        return subprocess.Popen(self._argv(argv, True, env), stdin=stdin, stdout=out, stderr=err,
                                start_new_session=True)

    def note(self, text):
        self.log.write("### %s %s\n" % (time.strftime("%T"), text))
        self.log.flush()

    # --- the player ----------------------------------------------------------
    def start_player(self, name, env):
        self.note("player %s %s" % (name, env))
        return self.background(name, [os.path.join(BINARY, "bin", "lumoplayer_e2e")], env)

    def driver(self, *args, env=None, timeout=30):
        """shell_driver.py in the session, as its user: its answer, parsed from JSON."""
        code, out = self.output(["python3", os.path.join(HERE, "shell_driver.py")] + [str(a) for a in args],
                                env=env, timeout=timeout)
        self.note("driver %s -> %s %s" % (" ".join(map(str, args)), code, out.strip()[:400]))
        if code != 0:
            return None
        return json.loads(out) if out.strip() else None
