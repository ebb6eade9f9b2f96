#!/usr/bin/env python3
"""First sound at a PulseAudio sink's monitor, for bench/run.

    firstsound.py SOURCE TIMEOUT_S COMMAND...

Records SOURCE (e.g. bench.monitor) with parec, 48 kHz mono 16-bit, waits until
the recording delivers silence, then runs COMMAND (the request: a key press, a
client's play command, a player's own command) in a process group of its own
and prints one line:

    first_ms=T pid=P       T: from just before COMMAND started to the first
                           sample above -40 dBFS (328), -1 if none came within
                           TIMEOUT_S; P: COMMAND's process (still running or not)

The recording's own latency (10 ms asked for) is in every player's figure alike.
"""
import array
import os
import subprocess
import sys
import threading
import time

RATE = 48000
THRESHOLD = 328  # -40 dBFS of a 16-bit sample


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 64
    source, timeout, command = argv[1], float(argv[2]), argv[3:]
    rec = subprocess.Popen(
        ["parec", "--raw", "--format=s16le", "--rate=%d" % RATE, "--channels=1",
         "--latency-msec=10", "-d", source],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, bufsize=0)
    silent = threading.Event()
    loud = threading.Event()
    heard = [0.0]
    state = {"silent_samples": 0}

    def reader():
        while not loud.is_set():
            chunk = rec.stdout.read(960)  # 10 ms
            if not chunk:
                return
            now = time.monotonic()
            samples = array.array("h")
            samples.frombytes(chunk[: len(chunk) // 2 * 2])
            peak = max((abs(s) for s in samples), default=0)
            if not silent.is_set():
                # 200 ms of silence first: the sink is idle, the recording runs.
                if peak <= THRESHOLD:
                    state["silent_samples"] += len(samples)
                    if state["silent_samples"] >= RATE // 5:
                        silent.set()
                else:
                    state["silent_samples"] = 0
                continue
            if peak > THRESHOLD:
                heard[0] = now
                loud.set()

    thread = threading.Thread(target=reader, daemon=True)
    thread.start()
    pid = -1
    try:
        if not silent.wait(10):
            print("firstsound: the monitor never delivered silence", file=sys.stderr)
            print("first_ms=-1 pid=-1")
            return 1
        start = time.monotonic()
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        pid = proc.pid
        if loud.wait(timeout):
            print("first_ms=%.1f pid=%d" % (1000 * (heard[0] - start), pid))
        else:
            print("first_ms=-1 pid=%d" % pid)
        sys.stdout.flush()
        # A short command (a key press, a client) is reaped here; a player keeps running.
        try:
            proc.wait(0.5)
        except subprocess.TimeoutExpired:
            pass
        return 0
    finally:
        rec.terminate()
        try:
            rec.wait(2)
        except subprocess.TimeoutExpired:
            rec.kill()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
