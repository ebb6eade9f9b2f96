#!/usr/bin/python3
"""One player's round of bench/screenreader: the jobs a blind listener does,
through AT-SPI alone (tests/support/atspi_client.py), with what came of them
read outside AT-SPI (the station's listener count). Prints markdown.

    screenreader_jobs.py APP NAME STREAM_URL SOURCE_DIR CLIENT
"""
import json
import re
import subprocess
import sys
import time
import urllib.request

app, name, url, here, client = sys.argv[1:6]
reader = subprocess.Popen(["/usr/bin/python3", here + "/tests/support/atspi_client.py"], stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, text=True)
reader.stdout.readline()


def ask(command):
    reader.stdin.write(command + "\n")
    reader.stdin.flush()
    return json.loads(reader.stdout.readline())


def listeners():
    base = url.rsplit("/", 1)[0]
    try:
        status = json.load(urllib.request.urlopen(base + "/status-json.xsl", timeout=5))
        sources = status["icestats"].get("source", [])
        sources = sources if isinstance(sources, list) else [sources]
        return sum(s.get("listeners", 0) for s in sources)
    except Exception:
        return -1


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=10).stdout.strip()


for _ in range(50):
    if ask("app " + app)["ok"]:
        break
    time.sleep(0.2)
print("## %s" % name)
print("windows:", ", ".join("%s '%s'" % (w["role"], w["name"]) for w in ask("windows").get("windows", [])))
tree = [o for o in ask("tree").get("tree", []) if "showing" in o["states"]]
print("\n| role | name | actions | value |\n|---|---|---|---|")
for o in tree:
    if o["actions"] or "value" in o or o["role"] in ("label", "status bar", "notification"):
        print("| %s | %s | %s | %s |" % (o["role"], o["name"][:40].replace("\n", " "), " ".join(o["actions"]),
                                        o.get("value", "")))
# The guide page: a program of its own (lumoplayer-page) whose content is the web engine's to give.
if name == "lumoplayer" and ask("app lumoplayer-page")["ok"]:
    page = ask("tree").get("tree", [])
    print("\nguide page (lumoplayer-page): %d objects; %s" % (
        len(page), "; ".join("%s '%s'" % (o["role"], o["name"][:30]) for o in page[:12])))
    ask("app " + app)
ask("events")

# Tab round: where the focus goes, as the reader hears it (no window manager:
# the window is given the keyboard first).
window = xdotool("search", "--onlyvisible", "--name", "^(Lumoplayer|Goodvibes)$").split("\n")[0]
if window:
    xdotool("windowfocus", window)
    time.sleep(0.5)
stops = []
for _ in range(12):
    xdotool("key", "Tab")
    time.sleep(0.3)
    for e in ask("events").get("events", []):
        if e["type"] == "object:state-changed:focused" and e["detail1"] == 1:
            stop = "%s '%s'" % (e["role"], e["name"][:20])
            if not stops or stops[-1] != stop:  # a toolkit may say the same focus twice
                stops.append(stop)
print("\nTab stops (12 Tabs):", " → ".join(stops) or "none")

# Play through AT-SPI alone.
played = None
tried = []
for selector, action in (("name=播放", "Press"), ("role=table cell&name=Lumo", "activate"),
                         ("role=push button&name=Play", "click")):
    answer = ask("action %s&showing=1 %s" % (selector, action))
    tried.append("%s: %s" % (selector, "pressed" if answer["ok"] else answer["error"][:60]))
    if answer["ok"]:
        played = selector
        break
print("\ntried:", "; ".join(tried))
time.sleep(8)
print("\nplay pressed through AT-SPI: %s; station listeners after 8 s: %d" % (played or "no control found", listeners()))
labels = [o for o in ask("tree").get("tree", []) if o["role"] in ("label", "status bar") and "showing" in o["states"]]
print("labels read while playing:", "; ".join("'%s'" % o["name"][:30] for o in labels))
slider = ask("find role=slider&showing=1")
if slider["ok"]:
    ask("set role=slider&showing=1 80")
    time.sleep(1)
    print("volume slider: set to 80, reads %s" % ask("find role=slider&showing=1").get("value"))
else:
    print("volume slider: none showing")

# Events while playing, 20 s.
ask("events")
time.sleep(20)
counts = {}
for e in ask("events").get("events", []):
    kind = e["type"]
    if kind.startswith("object:text-changed"):
        kind = "text-changed"
    elif kind == "object:property-change:accessible-name":
        kind = "name-changed"
    elif kind == "object:state-changed:showing" and e["role"] == "notification":
        kind = "notification shown"
    counts[kind] = counts.get(kind, 0) + 1
print("events in 20 s of playing:", ", ".join("%s %d" % kv for kv in sorted(counts.items())) or "none")
print()
ask("quit")
