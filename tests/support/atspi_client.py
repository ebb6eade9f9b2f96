#!/usr/bin/python3
"""A screen reader's view of one program, for tests: a pure AT-SPI client
(pyatspi, the library Orca is built on) that finds the program's objects by
their role, name or description and reads, presses and sets them as a
screen reader would, nothing else.

It reads one command a line on standard input and answers each with one line
of JSON on standard output ({"ok": true, ...} or {"ok": false, "error": ...}).
Objects are chosen by selectors, `key=value` joined by `&`: role (AT-SPI's
role name, "push button"), name, desc (description), window (the name of
the top-level it is in), showing=1 (only what is on the screen now).

    app NAME                 the program to talk to (its application name)
    find SELECTOR            role, name, description, states, actions, value, text
    press SELECTOR           its action "Press" (or its first action)
                             (pop-up menus are searched too once they have
                             sent an event, as a screen reader meets them)
    action SELECTOR NAME     its action of that name
    set SELECTOR NUMBER      its Value interface set to NUMBER
    windows                  the program's top-levels that are showing
    tree                     every object of the program: role, name, actions
    events                   the events heard since the last "events" (type, role, name)
    quit
Events of the kinds a screen reader acts on are collected from the start.
"""
import json
import sys

import pyatspi
from gi.repository import GLib

app_name = None
heard = []
# Pop-up menus are no child of the application in this toolkit's tree: a
# screen reader meets them in the events they send as they open.
popups = []


def on_event(event):
    try:
        source = event.source
        if source.getRoleName() in ("menu", "popup menu") and source not in popups:
            popups.append(source)
        heard.append({"type": event.type, "role": source.getRoleName(), "name": source.name or "",
                      "detail1": event.detail1, "data": event.any_data if isinstance(event.any_data, str) else None})
    except Exception:  # the source went away meanwhile
        pass


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        if child is not None and child.name == app_name:
            return child
    raise LookupError("no application %r on the bus" % app_name)


def parse(selector):
    wanted = {}
    for part in selector.split("&"):
        key, _, value = part.partition("=")
        wanted[key] = value
    return wanted


def states(obj):
    return sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())


def matches(obj, wanted, window):
    if "role" in wanted and obj.getRoleName() != wanted["role"]:
        return False
    if "name" in wanted and (obj.name or "") != wanted["name"]:
        return False
    if "desc" in wanted and (obj.description or "") != wanted["desc"]:
        return False
    if "window" in wanted and (window.name or "") != wanted["window"]:
        return False
    if wanted.get("showing") == "1" and not obj.getState().contains(pyatspi.STATE_SHOWING):
        return False
    return True


def walk(obj, depth=0):
    yield obj
    if depth > 30:
        return
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(selector):
    wanted = parse(selector)
    app = application()
    windows = [app.getChildAtIndex(i) for i in range(app.childCount)] + popups
    for window in windows:
        if window is None:
            continue
        try:
            for obj in walk(window):
                if matches(obj, wanted, window):
                    return obj
        except Exception:  # a pop-up closed and gone
            continue
    raise LookupError("nothing matches %r" % selector)


def describe(obj):
    found = {"role": obj.getRoleName(), "name": obj.name or "", "desc": obj.description or "",
             "states": states(obj)}
    try:
        action = obj.queryAction()
        found["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        found["actions"] = []
    try:
        value = obj.queryValue()
        found["value"] = value.currentValue
        found["min"] = value.minimumValue
        found["max"] = value.maximumValue
    except NotImplementedError:
        pass
    try:
        text = obj.queryText()
        found["text"] = text.getText(0, -1)
    except NotImplementedError:
        found["text"] = None
    return found


def do_action(obj, name=None):
    action = obj.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if name is None:
        name = "Press" if "Press" in names else (names[0] if names else None)
    if name not in names:
        raise LookupError("no action %r among %r" % (name, names))
    return action.doAction(names.index(name))


def run(line):
    global app_name
    # The selector runs to the end of the line, or to its last word where a
    # number or an action name follows (role names have blanks in them).
    command, _, rest = line.partition(" ")
    words = [command, rest, ""]
    if command in ("action", "set"):
        words[1], _, words[2] = rest.rpartition(" ")
    if command == "app":
        app_name = words[1]
        application()
        return {}
    if command == "find":
        return describe(find(words[1]))
    if command == "press":
        return {"done": bool(do_action(find(words[1])))}
    if command == "action":
        return {"done": bool(do_action(find(words[1]), words[2]))}
    if command == "set":
        find(words[1]).queryValue().currentValue = float(words[2])
        return {}
    if command == "windows":
        app = application()
        shown = []
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
                shown.append({"role": window.getRoleName(), "name": window.name or ""})
        return {"windows": shown}
    if command == "tree":
        app = application()
        objects = []
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is None:
                continue
            for obj in walk(window):
                found = describe(obj)
                found["window"] = window.name or ""
                objects.append(found)
        return {"tree": objects}
    if command == "events":
        events = list(heard)
        heard.clear()
        return {"events": events}
    if command == "quit":
        pyatspi.Registry.stop()
        return {}
    raise ValueError("unknown command %r" % command)


def on_input(channel, condition):
    line = sys.stdin.readline()
    if not line:
        pyatspi.Registry.stop()
        return False
    try:
        answer = run(line.rstrip("\n"))
        answer["ok"] = True
    except Exception as error:  # every failure is an answer, the client stays up
        answer = {"ok": False, "error": "%s: %s" % (type(error).__name__, error)}
    print(json.dumps(answer, ensure_ascii=False), flush=True)
    return True


pyatspi.Registry.registerEventListener(
    on_event, "object:state-changed:showing", "object:state-changed:checked", "object:state-changed:focused", "object:property-change:accessible-name",
    "object:property-change:accessible-value", "object:text-changed", "window:create")
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
print(json.dumps({"ok": True, "ready": True}), flush=True)
pyatspi.Registry.start()
