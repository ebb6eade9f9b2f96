#!/usr/bin/env python3
"""Process-tree figures for bench/run, read from /proc.

    proctree.py snapshot PID            one JSON line: the tree's pids, Pss, Rss and Uss
                                        (KiB, sums of smaps_rollup: Rss counts a
                                        shared library in every process of the tree,
                                        Pss shares it out, Uss is what no other process
                                        maps: private clean + private dirty), threads,
                                        context switches of
                                        all threads, utime+stime (clock ticks), time
                                        on a CPU of the threads alive (schedstat, ns),
                                        per-thread context switches
    proctree.py rate BEFORE AFTER SECS [SERVER_BEFORE SERVER_AFTER]
                                        JSON: wakeups/s, % of one core, Pss, Rss, Uss and
                                        threads at the end, the threads that switched
                                        most, and with snapshots of the sound server the
                                        % of a core of the two together
    proctree.py mappings PID [N]        the N largest Pss by mapped file over the tree
    proctree.py libraries PID           the shared library files mapped in the tree
    proctree.py loaded-since PID FILE [N]
                                        the libraries mapped now that FILE (an earlier
                                        `libraries`) did not list: their count, their
                                        Rss in all and the N largest
    proctree.py stats V...              "median min max" of the numbers given
    proctree.py quiet-settings FILE     rewrites a demo settings file (GBK) so that
                                        it has no notice of today and no programme
                                        on air today: the player then settles idle
"""
import collections
import datetime
import json
import os
import re
import statistics
import sys


def children_map():
    kids = collections.defaultdict(list)
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % d) as f:
                s = f.read()
        except OSError:
            continue
        ppid = int(s[s.rindex(")") + 2:].split()[1])
        kids[ppid].append(int(d))
    return kids


def tree(pid):
    kids = children_map()
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        if os.path.exists("/proc/%d" % p):
            out.append(p)
            todo.extend(kids.get(p, []))
    return out


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def snapshot(pid):
    pids = tree(pid)
    pss = rss = uss = ctxt = ticks = nthreads = cpu_ns = 0
    threads = collections.Counter()
    for p in pids:
        rollup = read("/proc/%d/smaps_rollup" % p)
        m = re.search(r"^Pss:\s+(\d+)", rollup, re.M)
        pss += int(m.group(1)) if m else 0
        m = re.search(r"^Rss:\s+(\d+)", rollup, re.M)
        rss += int(m.group(1)) if m else 0
        uss += sum(int(v) for v in re.findall(r"^Private_(?:Clean|Dirty):\s+(\d+)", rollup, re.M))
        s = read("/proc/%d/stat" % p)
        if s:
            f = s[s.rindex(")") + 2:].split()
            ticks += int(f[11]) + int(f[12])  # utime, stime of all threads
        pname = read("/proc/%d/comm" % p).strip()
        try:
            tasks = os.listdir("/proc/%d/task" % p)
        except OSError:
            tasks = []
        nthreads += len(tasks)
        for t in tasks:
            # Time on a CPU in nanoseconds (the scheduler's own count, not ticks).
            sched = read("/proc/%d/task/%s/schedstat" % (p, t)).split()
            cpu_ns += int(sched[0]) if sched else 0
            st = read("/proc/%d/task/%s/status" % (p, t))
            n = sum(int(v) for v in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s+(\d+)", st, re.M))
            ctxt += n
            name = read("/proc/%d/task/%s/comm" % (p, t)).strip()
            threads["%s[%s]/%s" % (pname, p, name)] += n
    return {"pids": pids, "pss_kib": pss, "rss_kib": rss, "uss_kib": uss, "nthreads": nthreads, "ctxt": ctxt, "ticks": ticks,
            "cpu_ns": cpu_ns, "threads": threads, "hz": os.sysconf("SC_CLK_TCK")}


def rate(before, after, secs, server_before=None, server_after=None):
    b, a = json.loads(before), json.loads(after)
    diff = collections.Counter()
    for k, v in a["threads"].items():
        diff[k] = v - b["threads"].get(k, 0)
    top = [(k, round(v / secs, 2)) for k, v in diff.most_common(4) if v > 0]
    cpu = 100.0 * (a["cpu_ns"] - b["cpu_ns"]) / 1e9 / secs
    server_cpu = 0.0
    if server_before and server_after:
        sb, sa = json.loads(server_before), json.loads(server_after)
        server_cpu = 100.0 * (sa["cpu_ns"] - sb["cpu_ns"]) / 1e9 / secs
    return {"wakeups_per_s": (a["ctxt"] - b["ctxt"]) / secs,
            "cpu_percent": cpu,
            "cpu_ticks_percent": 100.0 * (a["ticks"] - b["ticks"]) / a["hz"] / secs,
            "pss_mib": a["pss_kib"] / 1024.0, "rss_mib": a["rss_kib"] / 1024.0,
            "uss_mib": a.get("uss_kib", 0) / 1024.0,
            "threads": a["nthreads"], "top_threads": top, "pids": len(a["pids"]),
            "server_cpu_percent": server_cpu, "cpu_with_server_percent": cpu + server_cpu}


def by_mapping(pid, field):
    """KiB of one smaps field (Pss, Rss) per mapped file over the tree; "[anon]" for the rest."""
    total = collections.Counter()
    name = None
    for p in tree(pid):
        for line in read("/proc/%d/smaps" % p).splitlines():
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                parts = line.split(None, 5)
                name = parts[5] if len(parts) > 5 else "[anon]"
            elif line.startswith(field + ":"):
                total[name] += int(line.split()[1])
    return total


def mappings(pid, n):
    return [(k, round(v / 1024.0, 1)) for k, v in by_mapping(pid, "Pss").most_common(n)]


def libraries(pid):
    """Rss in KiB of each shared library file mapped in the tree."""
    return {k: v for k, v in by_mapping(pid, "Rss").items() if ".so" in k}


def loaded_since(pid, before_file, n):
    before = set(open(before_file).read().split())
    new = {k: v for k, v in libraries(pid).items() if k not in before}
    print("%d libraries mapped since, %.1f MiB Rss in all; the largest:" % (len(new), sum(new.values()) / 1024.0))
    for k, v in sorted(new.items(), key=lambda kv: -kv[1])[:n]:
        print("%8.1f MiB  %s" % (v / 1024.0, k))


def quiet_settings(path):
    text = open(path, "rb").read().decode("gbk")
    yesterday = (datetime.date.today() - datetime.timedelta(days=1)).strftime("%Y-%m-%d")
    text = re.sub(r"(?m)^noticedate=.*?\r$", "noticedate=%s\r" % yesterday, text)
    today = (datetime.date.today().weekday() + 1) % 7  # Sunday 0
    other = (today + 1) % 7
    text = re.sub(r"(?m)^(n\d+week)=%d\r$" % today, lambda m: "%s=%d\r" % (m.group(1), other), text)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(text.encode("gbk"))
    os.chmod(tmp, 0o644)
    os.replace(tmp, path)


def main(argv):
    cmd = argv[1] if len(argv) > 1 else ""
    if cmd == "snapshot":
        print(json.dumps(snapshot(int(argv[2]))))
    elif cmd == "rate":
        print(json.dumps(rate(argv[2], argv[3], float(argv[4]), *(argv[5:7] if len(argv) > 6 else []))))
    elif cmd == "mappings":
        for k, v in mappings(int(argv[2]), int(argv[3]) if len(argv) > 3 else 8):
            print("%8.1f MiB  %s" % (v, k))
    elif cmd == "libraries":
        print("\n".join(sorted(libraries(int(argv[2])))))
    elif cmd == "loaded-since":
        loaded_since(int(argv[2]), argv[3], int(argv[4]) if len(argv) > 4 else 12)
    elif cmd == "stats":
        vals = [float(v) for v in argv[2:]]
        if not vals:
            print("- - -")
        else:
            print("%g %g %g" % (statistics.median(vals), min(vals), max(vals)))
    elif cmd == "quiet-settings":
        quiet_settings(argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 64
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
