#!/usr/bin/python3
"""Orca, the screen reader, for tests and benchmarks: run as /usr/bin/orca
runs it, with its debug log (every line it speaks, every event it hears) in
the file named by the first argument, but without its check for other
copies of itself. That check (pgrep -x orca for the whole user) would make
it refuse to start beside any other Orca on the machine, and --replace
would end those; this one takes its own session and bus only, and is not
named orca, so it is invisible to the others' checks too.
"""
import sys

sys.path.insert(1, "/usr/lib/python3/dist-packages")

from orca import debug

debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)

from orca import orca

manager = orca.getSettingsManager()
manager.activate(None, {})
sys.path.insert(0, manager.getPrefsDir())
sys.exit(orca.main())
