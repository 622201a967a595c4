#!/usr/bin/env python3
"""The local back end under the load another user of the machine can put on it.

Starts the built back end (wardline-backend) in a fresh folder with the
descriptor limit a desktop session gives (1024 unless --nofile says otherwise)
and, while it runs, does what the program does with the status token: a health
request (the token in its path) and a utility request (X-Token) over TLS, each
on a fresh connection, every 200 ms, and a status-socket login (upgrade, then
the connect frame) every second, each timed with a 5 s time-out, as the
program's own. Meanwhile another process, as another user when this one is
root, runs the loads one after another, then all at once:
  silent    N connections that send nothing (1,070 by default);
  upgrades  N WebSocket upgrades on the status path that never send a connect
            frame (1,019 by default);
  bodies    four loops, each sending a request without the token whose body is
            1 MiB, reading the answer, and again.
Each load opens its connections once and holds them for the phase; with
--reopen a connection the back end closes is opened again at once, so the load
keeps its count against the back end's caps for the whole phase (a harsher
load than a fixed number held). The back end's resident memory and
descriptors are sampled every 100 ms.

Prints a table per phase (token requests answered, their worst and median time,
those over a second, the back end's memory and descriptors) and, with --out,
writes the figures as JSON.

Each phase is followed by 5 s without load ("after ..."). Built first with
  cmake --preset release && cmake --build build/release --target hv_backend
then
  bench/backend_load.py [--backend build/release/standins/backend/wardline-backend]
      [--phase-s 15] [--silent 1070] [--upgrades 1019] [--reopen] [--nofile 1024] [--out FILE]
"""
import argparse
import json
import os
import resource
import selectors
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

VMS_ID = "5c8f1a7e39b64d02a1e6c7f83b9d0e4a"
STATUS_PATH = "/api/app/vms/%s/ws/status" % VMS_ID
BODY_BYTES = 1024 * 1024
TIMEOUT_S = 5.0


# ---- the loads (run in a process of their own) ----

def upgrade_head(port):
    return ("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"
            % (STATUS_PATH, port)).encode()


def hold(port, count, seconds, first_bytes, reopen):
    """Opens count connections and holds them for seconds, each sending
    first_bytes (if any) and then nothing; with reopen, one the back end
    closes is opened again."""
    sel = selectors.DefaultSelector()
    opened = closed = 0
    end = time.monotonic() + seconds

    def open_one():
        nonlocal opened
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        except OSError:
            s.close()
            return False
        sel.register(s, selectors.EVENT_WRITE if first_bytes else selectors.EVENT_READ, "new")
        opened += 1
        return True

    live = 0
    while time.monotonic() < end:
        while live < count and (reopen or opened < count):
            if not open_one():
                break
            live += 1
        for key, _ in sel.select(timeout=0.05):
            s = key.fileobj
            if key.data == "new" and first_bytes:
                try:
                    s.send(first_bytes)
                    sel.modify(s, selectors.EVENT_READ, "held")
                    continue
                except OSError:
                    pass
            else:
                try:
                    if s.recv(65536):
                        continue  # the 101 of an upgrade: the socket is held on
                except BlockingIOError:
                    continue
                except OSError:
                    pass
            sel.unregister(s)
            s.close()
            live -= 1
            closed += 1
    return {"opened": opened, "closed_by_backend": closed, "held_at_end": live}


def refused_bodies(port, seconds, loops=4):
    """loops threads, each sending a request without the token with a 1 MiB
    body and reading the answer, until seconds have passed."""
    body = b"x" * BODY_BYTES
    head = ("POST /api/v1/utility/%s/devices/setDiscoverConfig HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            "Content-Length: %d\r\nConnection: close\r\n\r\n" % (VMS_ID, BODY_BYTES)).encode()
    counts = {"sent": 0, "answered_401": 0, "failed": 0}
    lock = threading.Lock()
    end = time.monotonic() + seconds

    def loop():
        while time.monotonic() < end:
            got = b""
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                    s.sendall(head)
                    s.sendall(body)
                    while True:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        got += chunk
            except OSError:
                pass
            with lock:
                counts["sent"] += 1
                counts["answered_401" if got.startswith(b"HTTP/1.1 401") else "failed"] += 1

    threads = [threading.Thread(target=loop) for _ in range(loops)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return counts


def run_load(kind, port, seconds, silent, upgrades, reopen):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    out = {}
    workers = []
    if kind in ("silent", "all"):
        workers.append(("silent", lambda: hold(port, silent, seconds, b"", reopen)))
    if kind in ("upgrades", "all"):
        workers.append(("upgrades", lambda: hold(port, upgrades, seconds, upgrade_head(port), reopen)))
    if kind in ("bodies", "all"):
        workers.append(("bodies", lambda: refused_bodies(port, seconds)))

    def run(name, fn):
        out[name] = fn()

    threads = [threading.Thread(target=run, args=w) for w in workers]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    out["uid"] = os.getuid()
    print(json.dumps(out))


# ---- the program's side ----

class Program:
    """The program's requests with the token, timed."""

    def __init__(self, port, token, ca):
        self.port = port
        self.token = token
        self.ctx = ssl.create_default_context(cafile=ca)
        self.ctx.check_hostname = False  # the certificate names 127.0.0.1; Python checks names only
        self.results = []  # (phase, kind, seconds or None)
        self.phase = "idle"
        self.stop = False
        self.lock = threading.Lock()

    def _exchange(self, steps):
        """Sends each step's bytes and reads until its check holds; the time
        taken, or None when the back end closed, refused or took 5 s."""
        start = time.monotonic()
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=TIMEOUT_S) as raw:
                with self.ctx.wrap_socket(raw, server_hostname="127.0.0.1") as s:
                    got = b""
                    for data, done in steps:
                        s.sendall(data)
                        while not done(got):
                            s.settimeout(max(0.01, TIMEOUT_S - (time.monotonic() - start)))
                            chunk = s.recv(65536)
                            if not chunk:
                                return None
                            got += chunk
                    return time.monotonic() - start
        except (OSError, ssl.SSLError):
            return None

    def health(self):
        req = ("GET /api/v1/vms/%s/users/current HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
               % self.token).encode()
        return self._exchange([(req, lambda got: got.startswith(b"HTTP/1.1 200") and got.endswith(b"}}"))])

    def utility(self):
        req = ("POST /api/v1/utility/%s/devices/getDiscoverConfig HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "X-Token: %s\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}" % (VMS_ID, self.token)).encode()
        return self._exchange([(req, lambda got: got.startswith(b"HTTP/1.1 200") and got.endswith(b"]}}"))])

    def status_login(self):
        text = ('{"method":"connect","data":{"csrfToken":"%s"}}' % self.token).encode()
        mask = b"\x01\x02\x03\x04"
        frame = bytes([0x81, 0x80 | len(text)]) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(text))
        return self._exchange([
            (upgrade_head(self.port), lambda got: got.startswith(b"HTTP/1.1 101") and got.endswith(b"\r\n\r\n")),
            (frame, lambda got: got.endswith(b'{"errorCode":0}')),
        ])

    def run(self):
        n = 0
        while not self.stop:
            start = time.monotonic()
            kinds = [("health", self.health), ("utility", self.utility)]
            if n % 5 == 0:
                kinds.append(("status", self.status_login))
            for kind, fn in kinds:
                phase = self.phase
                took = fn()
                with self.lock:
                    self.results.append((phase, kind, took))
            n += 1
            time.sleep(max(0.0, 0.2 - (time.monotonic() - start)))


def sample(pid):
    rss = fds = 0
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        fds = len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        pass
    return rss, fds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--backend")
    ap.add_argument("--phase-s", type=float, default=15)
    ap.add_argument("--silent", type=int, default=1070)
    ap.add_argument("--upgrades", type=int, default=1019)
    ap.add_argument("--reopen", action="store_true")
    ap.add_argument("--nofile", type=int, default=1024)
    ap.add_argument("--out")
    ap.add_argument("--attack")  # internal: run one load
    ap.add_argument("--port", type=int)
    args = ap.parse_args()
    if args.attack:
        run_load(args.attack, args.port, args.phase_s, args.silent, args.upgrades, args.reopen)
        return 0
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    backend_exe = args.backend or os.path.join(root, "build/release/standins/backend/wardline-backend")

    work = tempfile.mkdtemp(prefix="backend-load-")
    token = os.urandom(16).hex()
    with open(os.path.join(work, "status.token"), "w") as f:
        os.fchmod(f.fileno(), 0o600)
        f.write(token + "\n")

    def limit():
        resource.setrlimit(resource.RLIMIT_NOFILE, (args.nofile, resource.getrlimit(resource.RLIMIT_NOFILE)[1]))

    backend = subprocess.Popen([backend_exe, "--dir", work, "--port", "0"], preexec_fn=limit,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        pid_file = os.path.join(work, "app.pid")
        for _ in range(200):
            if os.path.exists(pid_file) or backend.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.exists(pid_file):
            print("the back end did not start", file=sys.stderr)
            return 1
        port = int(open(os.path.join(work, "port")).read())
        program = Program(port, token, os.path.join(work, "ca.pem"))
        samples = []  # (phase, rss KiB, fds)
        stop = threading.Event()

        def sampler():
            while not stop.is_set():
                rss, fds = sample(backend.pid)
                samples.append((program.phase, rss, fds))
                time.sleep(0.1)

        threads = [threading.Thread(target=program.run, daemon=True), threading.Thread(target=sampler, daemon=True)]
        for t in threads:
            t.start()
        # Another user's loads when we may become one (nobody, with the system's
        # Python, which it may run), else another process of ours.
        python, as_other = sys.executable, {}
        if os.getuid() == 0 and os.path.exists("/usr/bin/python3"):
            python, as_other = "/usr/bin/python3", {"user": 65534, "group": 65534, "extra_groups": []}
        loads = {}
        time.sleep(3)
        program.phase = "before"
        time.sleep(3)
        for kind in ("silent", "upgrades", "bodies", "all"):
            program.phase = kind
            load = subprocess.run([python, "-c", open(__file__).read(), "--attack", kind, "--port", str(port),
                                   "--phase-s", str(args.phase_s), "--silent", str(args.silent),
                                   "--upgrades", str(args.upgrades)] + (["--reopen"] if args.reopen else []),
                                  cwd="/", capture_output=True, text=True, timeout=args.phase_s + 120, **as_other)
            loads[kind] = json.loads(load.stdout) if load.returncode == 0 else {"error": load.stderr[-500:]}
            program.phase = "after " + kind
            time.sleep(5)
        program.phase = "after"
        time.sleep(5)
        program.stop = True
        stop.set()
        for t in threads:
            t.join()
    finally:
        backend.kill()
        backend.wait()
        shutil.rmtree(work, ignore_errors=True)

    phases = ["before", "silent", "after silent", "upgrades", "after upgrades", "bodies", "after bodies", "all",
              "after all", "after"]
    report = {"nofile": args.nofile, "phase_s": args.phase_s, "reopen": args.reopen, "loads": loads, "phases": {}}
    print("%-15s %9s %9s %9s %7s %12s %12s %8s" % ("phase", "answered", "worst ms", "median", ">1 s", "RSS max MiB",
                                                 "RSS end MiB", "fds max"))
    for phase in phases:
        times = [t for p, _, t in program.results if p == phase]
        ok = sorted(t for t in times if t is not None)
        mem = [(r, f) for p, r, f in samples if p == phase and r > 0]
        row = {
            "requests": len(times),
            "answered": len(ok),
            "worst_ms": round(ok[-1] * 1000, 1) if ok else None,
            "median_ms": round(ok[len(ok) // 2] * 1000, 1) if ok else None,
            "over_1s": sum(1 for t in ok if t > 1.0),
            "rss_max_mib": round(max(r for r, _ in mem) / 1024, 1) if mem else None,
            "rss_end_mib": round(mem[-1][0] / 1024, 1) if mem else None,
            "fds_max": max(f for _, f in mem) if mem else None,
            "failed": sorted(set(k for p, k, t in program.results if p == phase and t is None)),
        }
        report["phases"][phase] = row
        print("%-15s %4d/%-4d %9s %9s %7d %12s %12s %8s" % (
            phase, row["answered"], row["requests"], row["worst_ms"], row["median_ms"], row["over_1s"],
            row["rss_max_mib"], row["rss_end_mib"], row["fds_max"]) + (
            "  failed: " + ",".join(row["failed"]) if row["failed"] else ""))
    print("loads:", json.dumps(loads))
    if args.out:
        with open(args.out, "w") as f:
            json.dump(report, f, indent=1)
    failed = [kind for kind, load in loads.items() if "error" in load]
    if failed:
        print("loads that did not run: %s" % ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
