#!/usr/bin/env python3
"""The whole program's start and idle cost, beside a bare Qt WebEngine window.

Run by bench/program_idle (which builds, and puts this under Xvfb in a private
network namespace). Rounds alternate: the program, then the reference, then
the program again ...; one unmeasured round of each comes first (the first
start of WebEngine fills its caches).

- program: exec of wardline from a laid-out program folder (the folder
  scripts/layout-program makes, as delivered) until the browser stand-in has
  loaded the front end page; then, after a settle, the CPU of the program alone
  and of the whole program (the program, the back end and the browser with its
  WebEngine processes) over an idle window.
- reference: the back end is started first and left to come up; then exec of
  bench_webengine_window showing the same page until it has loaded it; then the
  CPU of the window (with its WebEngine processes) over the same idle window.

Writes one JSON object with every round's figures to --out and prints a summary.
"""
import argparse
import json
import os
import secrets
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PAGE_MARK = "loaded: https://"


def proc_cpu_seconds(pid):
    """CPU time of one process (every thread now alive, nanoseconds from
    schedstat) in seconds, None when it is gone."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    total = 0
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def children_map():
    kids = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                text = f.read()
        except OSError:
            continue
        ppid = int(text[text.rindex(")") + 2:].split()[1])
        kids.setdefault(ppid, []).append(int(name))
    return kids


def tree(roots):
    """The roots and all their descendants now alive."""
    kids = children_map()
    seen, todo = set(), [p for p in roots if p]
    while todo:
        p = todo.pop()
        if p in seen:
            continue
        seen.add(p)
        todo.extend(kids.get(p, []))
    return seen


def idle_cpu(groups, window_s):
    """CPU share (% of one core) of each group of processes over the window.
    groups: name -> (function giving the root pids, whether their descendants
    count); a process that appears in the window counts from its start."""
    def sample():
        out = {}
        for name, (roots, with_children) in groups.items():
            pids = tree(roots()) if with_children else {p for p in roots() if p}
            out[name] = {p: proc_cpu_seconds(p) for p in pids}
        return out

    first = sample()
    start = time.monotonic()
    time.sleep(window_s)
    last = sample()
    wall = time.monotonic() - start
    out = {}
    for name in groups:
        used = 0.0
        for pid, end in last[name].items():
            if end is None:
                continue
            begin = first[name].get(pid)
            used += end - (begin if begin is not None else 0.0)
        out[name] = used / wall * 100.0
    return out


def wait_for_line(path, mark, limit_s, alive):
    """Monotonic time at which a line holding mark appeared in path (looked at
    every 2 ms), or None after limit_s or once alive() is false."""
    deadline = time.monotonic() + limit_s
    while time.monotonic() < deadline:
        try:
            with open(path, errors="replace") as f:
                for line in f:
                    if mark in line:
                        return time.monotonic(), line.strip()
        except OSError:
            pass
        if not alive():
            return None, None
        time.sleep(0.002)
    return None, None


def end_group(procs, extra_pids=()):
    """SIGTERM the started processes, wait, then SIGKILL what is left of their trees."""
    pids = tree([p.pid for p in procs] + list(extra_pids))
    for p in procs:
        if p.poll() is None:
            p.send_signal(signal.SIGTERM)
    deadline = time.monotonic() + 15
    for p in procs:
        try:
            p.wait(max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    for p in procs:
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            pass


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="program-idle-")
        self.app = os.path.join(self.work, "Omnel Config Tool")
        self.home = os.path.join(self.work, "home")
        subprocess.run([os.path.join(args.root, "scripts/layout-program"), args.build, self.app], check=True)
        subprocess.run([os.path.join(self.app, "server/wardline-backend"), "--dir", os.path.join(self.app, "server"),
                        "--init"], check=True, stdout=subprocess.DEVNULL)
        for sub in ("data", "config", "run"):
            os.makedirs(os.path.join(self.home, sub), exist_ok=True)
        os.chmod(os.path.join(self.home, "run"), 0o700)
        self.env = dict(os.environ)
        self.env.update({"HOME": self.home, "TMPDIR": self.home, "XDG_RUNTIME_DIR": os.path.join(self.home, "run"),
                         "XDG_DATA_HOME": os.path.join(self.home, "data"),
                         "XDG_CONFIG_HOME": os.path.join(self.home, "config"), "QT_QPA_PLATFORM": "xcb"})
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.page_url = None

    def frames_log(self):
        return os.path.join(self.app, "H5", "cefclientbasic.frames.log")

    def backend_pid(self):
        try:
            with open(os.path.join(self.app, "server", "app.pid")) as f:
                return int(f.readline().strip())
        except (OSError, ValueError):
            return None

    def run_program(self):
        try:
            os.remove(self.frames_log())
        except OSError:
            pass
        t0 = time.monotonic()
        prog = subprocess.Popen([os.path.join(self.app, "wardline")], env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        shown, line = wait_for_line(self.frames_log(), PAGE_MARK, self.args.limit, lambda: prog.poll() is None)
        result = {"page_s": None}
        if shown is not None:
            result["page_s"] = shown - t0
            self.page_url = self.page_url or line[len("loaded: "):]
            time.sleep(self.args.settle)
            # The program alone (its own process), and with the back end and the
            # browser it started (their whole process trees).
            cpu = idle_cpu({"program": (lambda: [prog.pid], False),
                            "whole": (lambda: [prog.pid, self.backend_pid()], True)}, self.args.window)
            result["program_cpu"] = cpu["program"]
            result["whole_cpu"] = cpu["whole"]
        end_group([prog], [self.backend_pid() or 0])
        return result

    def run_reference(self):
        server = os.path.join(self.app, "server")
        with open(os.path.join(server, "status.token"), "w") as f:
            f.write(secrets.token_hex(16))
        try:
            os.remove(os.path.join(server, "app.pid"))
        except OSError:
            pass
        backend = subprocess.Popen([os.path.join(server, "start.sh")], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        up = time.monotonic() + 20
        while self.backend_pid() is None and time.monotonic() < up and backend.poll() is None:
            time.sleep(0.01)
        time.sleep(1.0)  # the back end is up and listening before the clock starts
        log = os.path.join(self.work, "reference.log")
        try:
            os.remove(log)
        except OSError:
            pass
        env = dict(self.env)
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # as the browser stand-in's launcher runs WebEngine
        t0 = time.monotonic()
        window = subprocess.Popen([self.args.reference, "--url", self.page_url, "--trust-ca",
                                   os.path.join(server, "ca.pem"), "--log", log, "--disable-gpu"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shown, _ = wait_for_line(log, PAGE_MARK, self.args.limit, lambda: window.poll() is None)
        result = {"page_s": None}
        if shown is not None:
            result["page_s"] = shown - t0
            time.sleep(self.args.settle)
            cpu = idle_cpu({"window": (lambda: [window.pid], True)}, self.args.window)
            result["window_cpu"] = cpu["window"]
        end_group([window, backend], [self.backend_pid() or 0])
        return result

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return {"median": statistics.median(values), "min": min(values), "max": max(values), "runs": len(values)}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--reference", required=True)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--settle", type=float, default=5.0)
    ap.add_argument("--window", type=float, default=10.0)
    ap.add_argument("--limit", type=float, default=60.0)
    ap.add_argument("--out")
    args = ap.parse_args()

    bench = Bench(args)
    rounds = []
    try:
        # Unmeasured first round of each: WebEngine's first start fills its caches.
        warm = bench.run_program()
        if warm["page_s"] is None:
            print("program_idle: the program did not show its page", file=sys.stderr)
            return 1
        bench.run_reference()
        for r in range(args.rounds):
            print(f"program_idle: round {r + 1} of {args.rounds}", file=sys.stderr)
            rounds.append({"program": bench.run_program(), "reference": bench.run_reference()})
    finally:
        bench.close()

    out = {
        "rounds": rounds,
        "load_avg": list(os.getloadavg()),
        # What both sides ran on: the cores (this process's, which everything it
        # starts inherits) and the X server's GL renderer.
        "cpus": sorted(os.sched_getaffinity(0)),
        "renderer": os.environ.get("GALLIUM_DRIVER", ""),
        "settle_s": args.settle,
        "window_s": args.window,
        "program_page_s": summary([r["program"]["page_s"] for r in rounds]),
        "reference_page_s": summary([r["reference"]["page_s"] for r in rounds]),
        "program_cpu": summary([r["program"].get("program_cpu") for r in rounds]),
        "whole_cpu": summary([r["program"].get("whole_cpu") for r in rounds]),
        "reference_cpu": summary([r["reference"].get("window_cpu") for r in rounds]),
    }
    text = json.dumps(out, indent=1)
    if args.out:
        with open(args.out, "w") as f:
            f.write(text)
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
