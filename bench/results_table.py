#!/usr/bin/env python3
"""Writes the benchmark results table (markdown, to standard output) from the JSON
files of request_rate_bench and engine_idle_bench and the one of
bench/program_idle: each figure is the median of its runs, with their spread
(lowest-highest). Used by bench/run-all.

usage: results_table.py [--commit TEXT] [--machine TEXT] [--load TEXT]
                        [--load-end TEXT] [--cpus LIST] [--note TEXT]
                        [--malloc TUNABLES] [--program [CPUS=]FILE.json]...
                        FILE.json...

--program may be given once for each pinning of the whole-program run (CPUS:
taskset's list it ran on); each gets its rows, beside the bare window of the
same run.

Every benchmark process records the allocator settings it ran under (context
"allocator"); the table states them and says so loudly when the files
disagree or the settings were not pinned.
"""
import argparse
import json
import os
import re
import statistics
import sys
from collections import defaultdict

RTT = "rtt1-3ms"


def load(paths):
    """Every run's figures by case and key; besides, for the request files
    (request-<case>-<round>.json), each figure by round, for ratios of the runs
    made side by side."""
    runs = defaultdict(lambda: defaultdict(list))
    rounds = defaultdict(dict)
    errors = defaultdict(int)
    context = {}
    allocators = set()
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        context = context or data.get("context", {})
        allocators.add(data.get("context", {}).get("allocator", "not recorded"))
        round_of = re.match(r"request-.*-(\d+)\.json$", os.path.basename(path))
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") != "iteration":
                continue
            name = b.get("run_name", b["name"]).split("/iterations:")[0]
            if b.get("error_occurred"):
                errors[name] += 1
                continue
            for key, value in b.items():
                if isinstance(value, (int, float)) and not isinstance(value, bool):
                    runs[name][key].append(float(value))
                    if round_of:
                        rounds[(name, key)][int(round_of.group(1))] = float(value)
    context["allocators"] = sorted(allocators)
    return runs, rounds, errors, context


def paired(rounds, ours, reference, key):
    """Median of the per-round ratios ours/reference and the number of rounds:
    each round runs the two cases one after the other, so a slow spell of the
    machine lands on both figures of a round."""
    a = rounds.get((ours, key), {})
    b = rounds.get((reference, key), {})
    ratios = [a[r] / b[r] for r in sorted(set(a) & set(b)) if b[r]]
    return (statistics.median(ratios), len(ratios)) if ratios else (None, 0)


def paired_text(pair):
    value, n = pair
    return "" if value is None else f"; per round: median {value:.2f}x over {n} rounds"


class Figures:
    def __init__(self, runs):
        self.runs = runs

    def med(self, name, key):
        values = self.runs.get(name, {}).get(key)
        return statistics.median(values) if values else None

    def med_of(self, names, key):
        values = [v for n in names for v in self.runs.get(n, {}).get(key, [])]
        return statistics.median(values) if values else None

    def count(self, name, key):
        return len(self.runs.get(name, {}).get(key, []))

    def spread(self, name, key):
        values = self.runs.get(name, {}).get(key)
        return (min(values), max(values)) if values else None


def rate(v):
    if v is None:
        return "n/a"
    return f"{v / 1000:.1f}k" if v >= 10000 else f"{v:,.0f}"


def ratio(engine, curl):
    if engine is None or curl is None or curl == 0:
        return ""
    return f" ({engine / curl:.2f}x)"


def ms(us, sign=False):
    if us is None:
        return "n/a"
    return f"{us / 1000:+.2f} ms" if sign else f"{us / 1000:.2f}"


def mb(kb):
    return "n/a" if kb is None else f"{kb / 1024:.0f} MB"


def kb(v):
    if v is None:
        return "n/a"
    return f"{v / 1024:.2f} MB" if v >= 1024 else f"{v:.0f} KB"


def pct(v):
    return "n/a" if v is None else f"{v:.2f} %"


def diff(a, b):
    return None if a is None or b is None else a - b


def met(ok):
    return "" if ok is None else (" — met" if ok else " — NOT met")


def span(pair, fmt):
    return "" if pair is None else f" [{fmt(pair[0])}-{fmt(pair[1])}]"


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--commit", default="")
    ap.add_argument("--machine", default="")
    ap.add_argument("--load", default="")
    ap.add_argument("--load-end", default="")
    ap.add_argument("--cpus", default="")
    ap.add_argument("--note", default="")
    ap.add_argument("--malloc", default="")
    ap.add_argument("--program", action="append", default=[])
    ap.add_argument("files", nargs="*")
    args = ap.parse_args(argv)
    commit = args.commit
    runs, rounds, errors, context = load(args.files)
    f = Figures(runs)
    lo_pair = ("engine/https/loopback/foreground", "curl/https/loopback/reuse")
    programs = []  # (cores, figures) of each whole-program run, in the order given
    for given in args.program:
        cpus, _, path = given.rpartition("=")
        with open(path) as pf:
            programs.append((cpus, json.load(pf)))

    e_https_lo = f.med("engine/https/loopback/foreground", "requests_per_s")
    c_https_lo = f.med("curl/https/loopback/reuse", "requests_per_s")
    e_https_rtt = f.med(f"engine/https/{RTT}/foreground", "requests_per_s")
    c_https_rtt = f.med(f"curl/https/{RTT}/reuse", "requests_per_s")
    e_http_rtt = f.med(f"engine/http/{RTT}/foreground", "requests_per_s")
    c_http_rtt = f.med(f"curl/http/{RTT}/noreuse", "requests_per_s")
    c_mean = f.med(f"curl/https/{RTT}/reuse", "mean_us")
    added_fg = diff(f.med(f"engine/https/{RTT}/foreground", "mean_us"), c_mean)
    added_bg = diff(f.med(f"engine/https/{RTT}/background", "mean_us"), c_mean)
    e_cpu_lo = f.med("engine/https/loopback/foreground", "cpu_us_per_request")
    c_cpu_lo = f.med("curl/https/loopback/reuse", "cpu_us_per_request")
    e_cpu_rtt = f.med(f"engine/https/{RTT}/foreground", "cpu_us_per_request")
    c_cpu_rtt = f.med(f"curl/https/{RTT}/reuse", "cpu_us_per_request")

    def idle(proto, key, modes=("foreground", "background")):
        return f.med_of([f"idle/engine/{proto}/{m}" for m in modes], key)

    def at_least(a, b, goal):
        return None if a is None or b is None or b == 0 else a / b >= goal

    def at_most(v, goal):
        return None if v is None else v <= goal

    def us(v):
        return "n/a" if v is None else f"{v:.0f} µs"

    def core_text(cpus, program):
        listed = program.get("cpus") or []
        count = len(listed) if listed else None
        where = cpus or (",".join(str(c) for c in listed) if listed else "")
        if count is None:
            return f"cores {where}" if where else "all cores"
        return f"{count} core{'s' if count != 1 else ''} ({where})"

    prog_rows = []
    for cpus, program in programs:
        def pmed(key):
            return (program.get(key) or {}).get("median")

        def pspan(key, fmt):
            p = program.get(key) or {}
            return "" if not p else f" [{fmt(p['min'])}-{fmt(p['max'])}]"

        def sec(v):
            return "n/a" if v is None else f"{v:.2f} s"

        on = core_text(cpus, program)
        page, ref = pmed("program_page_s"), pmed("reference_page_s")
        prog_rows += [
            (f"exec -> page shown, {on}", f"{sec(page)}{pspan('program_page_s', sec)}",
             f"bare WebEngine window {sec(ref)}{pspan('reference_page_s', sec)}"
             + ("" if page is None or not ref else f" ({page / ref:.2f}x)"),
             "<= 1.3x the bare window" + met(None if page is None or not ref else page / ref <= 1.3)),
            (f"whole program at idle, window open (the program, its back end and browser with their children), {on}",
             f"{pct(pmed('whole_cpu'))}{pspan('whole_cpu', pct)}",
             f"bare WebEngine window {pct(pmed('reference_cpu'))}{pspan('reference_cpu', pct)}",
             "<= 0.5 %" + met(at_most(pmed("whole_cpu"), 0.5))
             + ("" if pmed("reference_cpu") is None or pmed("reference_cpu") <= 0.5
                else " (the bare WebEngine window alone idles above the goal: it cannot be met with this browser)")),
            (f"the program alone at idle (its own process), {on}",
             f"{pct(pmed('program_cpu'))}{pspan('program_cpu', pct)}",
             "—", "<= 0.1 %" + met(at_most(pmed("program_cpu"), 0.1))),
        ]

    def msec(v):
        return "n/a" if v is None else f"{v:.1f} ms"

    def kib(v):
        return "n/a" if v is None else f"{v:.0f} KiB"

    dl = "devicelist/304"
    list_ms, store_ms = f.med(dl, "list_load_ms"), f.med(dl, "store_load_ms")
    list_cpu, store_cpu = f.med(dl, "list_load_cpu_ms"), f.med(dl, "store_load_cpu_ms")
    per_dev = f.med(dl, "kb_per_device")
    db_store = f.med("BM_StoreLoad304", "cpu_time")
    db_raw = f.med("BM_RawLoad304", "cpu_time")
    list_rows = [
        ("allocator settings of every measured process (ours and each reference alike)",
         ", ".join(context.get("allocators", [])) or "n/a", "the same", "pinned on both sides"
         + met(len(context.get("allocators", [])) == 1 and "not pinned" not in context["allocators"][0]
               and "not recorded" not in context["allocators"][0])),
        ("dev.db: loading 304 devices with 4 channels each, the store beside raw SQLite (CPU time per load)",
         msec(db_store) + span(f.spread("BM_StoreLoad304", "cpu_time"), msec),
         msec(db_raw) + span(f.spread("BM_RawLoad304", "cpu_time"), msec) + ratio(db_store, db_raw),
         "<= 2x" + met(None if db_store is None or not db_raw else db_store / db_raw <= 2)),
        ("device list of a started context, 304 stored devices: load (LoadFromStore: the store's loads, a "
         "request object per device, both preview lists)",
         f"{msec(list_ms)}{span(f.spread(dl, 'list_load_ms'), msec)}; CPU {msec(list_cpu)}",
         f"the store's load alone, as cold: {msec(store_ms)}; CPU {msec(store_cpu)}" + ratio(list_cpu, store_cpu)
         + f"; warm: {msec(f.med(dl, 'store_load_warm_ms'))}",
         "<= 3x the store's load" + met(None if list_cpu is None or not store_cpu else list_cpu / store_cpu <= 3)),
        ("memory per listed device (growth of the resident size over the load / 304; the allocator's bytes "
         "in use alongside)",
         f"{kib(per_dev)}{span(f.spread(dl, 'kb_per_device'), kib)} ({kib(f.med(dl, 'kb_in_use_per_device'))} in use; "
         f"the record itself {kib(None if f.med(dl, 'device_record_bytes') is None else f.med(dl, 'device_record_bytes') / 1024)})",
         "—", "<= 40 KiB" + met(at_most(per_dev, 40))),
        ("CPU of a started context with 304 listed devices at idle (the whole process)",
         pct(f.med(dl, "cpu_percent")) + span(f.spread(dl, "cpu_percent"), pct), "—", "—"),
    ]

    prog_idle = [("background-program", "background"), ("foreground-program", "foreground")]

    def idle_cell(key):
        return "; ".join(f"{mode}: {pct(f.med(f'idle/engine/http/{case}', key))} (HTTP) / "
                         f"{pct(f.med(f'idle/engine/https/{case}', key))} (HTTPS)" for case, mode in prog_idle)

    def idle_worst(key):
        values = [f.med(f"idle/engine/{p}/{case}", key) for p in ("http", "https") for case, _ in prog_idle]
        values = [v for v in values if v is not None]
        return max(values) if values else None

    rows = [
        ("HTTPS requests/s, 10 in flight, loopback",
         rate(e_https_lo) + span(f.spread("engine/https/loopback/foreground", "requests_per_s"), rate),
         rate(c_https_lo) + span(f.spread("curl/https/loopback/reuse", "requests_per_s"), rate)
         + ratio(e_https_lo, c_https_lo) + paired_text(paired(rounds, *lo_pair, "requests_per_s")),
         ">= 1.0x" + met(at_least(e_https_lo, c_https_lo, 1.0))),
        ("HTTPS requests/s, 10 in flight, 1-3 ms round trip",
         rate(e_https_rtt) + span(f.spread(f"engine/https/{RTT}/foreground", "requests_per_s"), rate),
         rate(c_https_rtt) + span(f.spread(f"curl/https/{RTT}/reuse", "requests_per_s"), rate)
         + ratio(e_https_rtt, c_https_rtt), ">= 0.95x" + met(at_least(e_https_rtt, c_https_rtt, 0.95))),
        ("HTTP requests/s, 10 in flight, 1-3 ms round trip (no connection reuse, as the pools require)",
         rate(e_http_rtt) + span(f.spread(f"engine/http/{RTT}/foreground", "requests_per_s"), rate),
         rate(c_http_rtt) + span(f.spread(f"curl/http/{RTT}/noreuse", "requests_per_s"), rate)
         + ratio(e_http_rtt, c_http_rtt), ">= 0.95x" + met(at_least(e_http_rtt, c_http_rtt, 0.95))),
        ("CPU per HTTPS request (the whole process), loopback / 1-3 ms round trip",
         f"{us(e_cpu_lo)} / {us(e_cpu_rtt)}", f"{us(c_cpu_lo)} / {us(c_cpu_rtt)}"
         + ("" if e_cpu_lo is None or not c_cpu_lo else f" ({e_cpu_lo / c_cpu_lo:.2f}x loopback"
            + paired_text(paired(rounds, *lo_pair, "cpu_us_per_request")) + ")"),
         "<= 1.2x curl's" + met(None if e_cpu_lo is None or not c_cpu_lo else e_cpu_lo / c_cpu_lo <= 1.2)),
        ("CPU per HTTP request (the whole process), 1-3 ms round trip, no connection reuse",
         us(f.med(f"engine/http/{RTT}/foreground", "cpu_us_per_request")),
         us(f.med(f"curl/http/{RTT}/noreuse", "cpu_us_per_request"))
         + ratio(f.med(f"engine/http/{RTT}/foreground", "cpu_us_per_request"),
                 f.med(f"curl/http/{RTT}/noreuse", "cpu_us_per_request")), "—"),
        ("added mean latency per request, 1-3 ms round trip",
         f"{ms(added_fg, True)} ({ms(added_bg, True)} in background mode)", "—",
         "<= 0.1 ms in both modes" + met(None if added_fg is None or added_bg is None
                                        else max(added_fg, added_bg) <= 100)),
        ("memory of one engine after one request",
         f"{kb(idle('http', 'kb_per_item'))} (HTTP) / {kb(idle('https', 'kb_per_item'))} (HTTPS)",
         f"{kb(f.med('idle/curl/http', 'kb_per_item'))} / {kb(f.med('idle/curl/https', 'kb_per_item'))} per handle",
         "<= 100 KB" + met(at_most(max(filter(None, [idle('http', 'kb_per_item'), idle('https', 'kb_per_item')]),
                                       default=None), 100))),
        ("RSS of a process with 304 used, idle engines",
         f"{mb(idle('http', 'rss_kb'))} (HTTP) / {mb(idle('https', 'rss_kb'))} (HTTPS)",
         f"{mb(f.med('idle/curl/http', 'rss_kb'))} / {mb(f.med('idle/curl/https', 'rss_kb'))}",
         "<= 60 MB" + met(at_most(max(filter(None, [idle('http', 'rss_kb'), idle('https', 'rss_kb')]),
                                      default=None), 60 * 1024))),
        ("CPU of 304 used, idle engines as the program runs them (comm executor registered with the task "
         "executor), 26 s window", idle_cell("cpu_percent"),
         f"{pct(f.med('idle/curl/http', 'cpu_percent'))} / {pct(f.med('idle/curl/https', 'cpu_percent'))}",
         "<= 0.1 %" + met(at_most(idle_worst("cpu_percent"), 0.1))),
        ("the same, busiest second of the window (the keep-alive expiry at 20 s falls in it)",
         idle_cell("cpu_peak_percent"), "—", "<= 0.5 %" + met(at_most(idle_worst("cpu_peak_percent"), 0.5))),
        ("CPU of 304 used, idle engines, comm executor alone at its period",
         f"background: {pct(idle('http', 'cpu_percent', ('background',)))} (HTTP) / "
         f"{pct(idle('https', 'cpu_percent', ('background',)))} (HTTPS); foreground: "
         f"{pct(idle('http', 'cpu_percent', ('foreground',)))} / {pct(idle('https', 'cpu_percent', ('foreground',)))}",
         f"{pct(f.med('idle/curl/http', 'cpu_percent'))} / {pct(f.med('idle/curl/https', 'cpu_percent'))}",
         "— (the program never runs it so)"),
    ] + list_rows + prog_rows

    out = []
    out.append("# Benchmarks: the request engine and the whole program")
    out.append("")
    where = f"commit {commit}, " if commit else ""
    machine = args.machine or f"{context.get('num_cpus', '?')} CPUs"
    load_text = ""
    if args.load:
        load_text = f"; load average (1, 5, 15 min) {args.load} at the start"
        if args.load_end:
            load_text += f", {args.load_end} at the end"
    out.append(f"Written by bench/run-all ({where}{context.get('date', '')}) on {machine}{load_text}. "
               "Release build; the responder (bench_responder) runs in its own process; cases run in interleaved "
               "rounds (each engine case beside its curl case, the program beside the bare window; a fresh "
               "process per run); each figure is the median of its runs, [lowest-highest] where shown."
               + (f" Every measured process of the engine cases ran on cores {args.cpus} only (taskset)."
                  if args.cpus else "")
               + (" The whole program and the bare window ran on " + ", then on ".join(
                   core_text(c, p) for c, p in programs) + " (taskset; the X server and the stand-ins with them), "
                  "both pages drawn by the GL renderer "
                  + " / ".join(sorted({p.get("renderer") or "not recorded" for _, p in programs})) + "."
                  if programs else "")
               + (f" Allocator settings of every measured process (GLIBC_TUNABLES): {args.malloc}." if args.malloc
                  else "")
               + (f" {args.note}" if args.note else ""))
    out.append("")
    out.append("| measure | ours | reference | goal |")
    out.append("|---|---|---|---|")
    for r in rows:
        out.append("| " + " | ".join(r) + " |")
    out.append("")
    out.append("How each figure is made:")
    out.append("- Requests/s: 10 requests in flight; the engine's caller waits for each result message and reads "
               "the value its reply carried; curl's multi interface reads every body. The engine's HTTPS pool keeps "
               "its connections; its HTTP pool opens one per request, so HTTP compares against curl with reuse off. "
               "The engine logs as the program does (a file, maximum level 2). CPU per request: the benchmark "
               "process's CPU time over the run divided by its requests (the responder is another process). "
               "The first 10 requests of a run open the connections: they count in requests/s, not in the latency "
               "figures (on both sides alike). A goal is judged on the medians of the two sides; on loopback the "
               "median of the per-round ratios is shown beside them (the two runs of a round follow each other, so "
               "a slow spell of the machine lands on both): where the two disagree, the difference is the "
               "machine's, not the code's.")
    out.append("- Fairness: every measured process (the benchmarks, the responder, the program and the bare window) "
               "runs under the same glibc allocator settings, pinned by bench/run-all and recorded by each process; "
               "without them glibc moves its mmap and trim thresholds with what a process freed before, so one side "
               "maps, zeroes and returns its large blocks on every use and the other keeps them, by history alone.")
    out.append("- Device list: a child process writes 304 devices (alternately cloud and local list, four channels "
               "each) into dev.db of a fresh data folder; the benchmark starts a context on it and times "
               "LoadFromStore (clock time and the loading thread's CPU time, page faults included); memory per "
               "device is the growth of the resident size over that load divided by 304; then the process's CPU "
               "over an idle window (5 s after a 1 s settle). The store's load alone reads the same file into a "
               "scratch list in a child process forked before the context starts: its first load meets a heap as "
               "fresh as the list's load does (cold; the goal compares the CPU times of the two cold loads), the "
               "median of four more is the warm figure. dev.db: devdb_bench's loads of the same rows through the "
               "store and through raw SQLite building the same records (CPU time per load), five repetitions a "
               "round.")
    out.append("- Added mean latency: the engine's mean latency minus curl's, HTTPS with the 1-3 ms round trip; "
               "background mode runs the comm executor at its 20 ms period.")
    out.append("- Idle: 304 device engines (serial, HTTP or HTTPS) registered with one comm executor, one request "
               "each, then the process's resident size and its CPU use over an idle window; memory per engine is "
               "the growth of the resident size divided by 304. Each run is a fresh process. curl: 304 easy handles "
               "after one request each. The CPU window starts after a 1 s settle; the CPU of the benchmark's own "
               "measuring thread (a wake-up a second) is left out. Rows \"as the program runs them\" "
               "register the comm executor with a task executor (100 ms period in background mode, 1 ms in "
               "foreground) as the context does: both sleep between events, the comm executor parks while every "
               "engine is idle, and at most 64 engines sweep (close their expired connections) per pass, passes "
               "1 s apart. Their window is 26 s, so it holds the keep-alive expiry 20-24 s after the requests; "
               "the busiest second is the largest share over one-second slices of it.")
    out.append("- Whole program (bench/program_idle, under Xvfb, in a network of its own when run as root): exec of "
               "the program from the folder scripts/layout-program lays out, until the browser stand-in has loaded "
               "the front-end page; then after a 5 s settle the CPU over a 10 s window of the program alone and of "
               "the program with the back end and the browser it started (with their children). The reference is a "
               "bare Qt WebEngine window (bench_webengine_window) showing the same page from the same back end, "
               "started before its clock starts. One unmeasured round of each comes first. Each pinning is a run "
               "of its own: the program and the window alternate within it, on the same cores and the same X "
               "server, whose GL renderer (named above; Mesa's llvmpipe unless HV_BENCH_GALLIUM_DRIVER names another, "
               "as on a desktop without a GPU) draws both pages.")
    out.append("")
    out.append("## Requests, 10 in flight (times in ms)")
    out.append("")
    out.append("| case | runs | requests/s | CPU per request | median | mean | p90 | p99 | failed |")
    out.append("|---|---|---|---|---|---|---|---|---|")
    for name in sorted(n for n in set(runs) | set(errors) if n.startswith(("engine/", "curl/"))):
        failed = sum(runs[name].get("failed", [])) if name in runs else 0
        out.append(f"| {name} | {f.count(name, 'requests_per_s')}"
                   f"{' (' + str(errors[name]) + ' errors)' if errors.get(name) else ''} | "
                   f"{rate(f.med(name, 'requests_per_s'))} | {us(f.med(name, 'cpu_us_per_request'))} | "
                   f"{ms(f.med(name, 'median_us'))} | "
                   f"{ms(f.med(name, 'mean_us'))} | {ms(f.med(name, 'p90_us'))} | {ms(f.med(name, 'p99_us'))} | "
                   f"{failed:.0f} |")
    out.append("")
    out.append("## Idle engines and handles (304 each)")
    out.append("")
    out.append("| case | runs | window | process RSS | growth per engine or handle | CPU | busiest second | failed |")
    out.append("|---|---|---|---|---|---|---|---|")
    for name in sorted(n for n in set(runs) | set(errors) if n.startswith("idle/")):
        failed = sum(runs[name].get("failed", [])) if name in runs else 0
        out.append(f"| {name} | {f.count(name, 'rss_kb')}"
                   f"{' (' + str(errors[name]) + ' errors)' if errors.get(name) else ''} | "
                   f"{'n/a' if f.med(name, 'idle_s') is None else format(f.med(name, 'idle_s'), 'g') + ' s'} | "
                   f"{mb(f.med(name, 'rss_kb'))} | {kb(f.med(name, 'kb_per_item'))} | "
                   f"{pct(f.med(name, 'cpu_percent'))} | {pct(f.med(name, 'cpu_peak_percent'))} | {failed:.0f} |")
    if dl in runs or dl in errors:
        out.append("")
        out.append("## Device list of 304 stored devices (runs in order)")
        out.append("")
        out.append("| run | list load (CPU) | store load, cold (CPU) | store load, warm | resident growth per device | "
                   "in use per device | idle CPU |")
        out.append("|---|---|---|---|---|---|---|")
        r = runs.get(dl, {})
        for i in range(len(r.get("list_load_ms", []))):
            out.append(f"| {i + 1} | {msec(r['list_load_ms'][i])} ({msec(r['list_load_cpu_ms'][i])}) | "
                       f"{msec(r['store_load_ms'][i])} ({msec(r['store_load_cpu_ms'][i])}) | "
                       f"{msec(r['store_load_warm_ms'][i])} | "
                       f"{kib(r['kb_per_device'][i])} | {kib(r['kb_in_use_per_device'][i])} | "
                       f"{pct(r['cpu_percent'][i])} |")
        if errors.get(dl):
            out.append(f"\n{errors[dl]} runs failed.")
    for cpus, program in programs:
        out.append("")
        out.append(f"## Whole program beside the bare WebEngine window, {core_text(cpus, program)} (rounds in order)")
        out.append("")
        out.append("| round | program: page shown | program alone | whole program | window: page shown | window |")
        out.append("|---|---|---|---|---|---|")

        def sec2(v):
            return "n/a" if v is None else f"{v:.2f} s"

        for n, r in enumerate(program.get("rounds", []), 1):
            p, w = r.get("program", {}), r.get("reference", {})
            out.append(f"| {n} | {sec2(p.get('page_s'))} | {pct(p.get('program_cpu'))} | {pct(p.get('whole_cpu'))} | "
                       f"{sec2(w.get('page_s'))} | {pct(w.get('window_cpu'))} |")
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
