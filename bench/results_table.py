#!/usr/bin/env python3
"""Writes the benchmark results table (markdown, to standard output) from the JSON
files of request_rate_bench and engine_idle_bench: each figure is the median of
its runs. Used by bench/run-all.

usage: results_table.py [--commit TEXT] FILE.json...
"""
import json
import statistics
import sys
from collections import defaultdict

RTT = "rtt1-3ms"


def load(paths):
    runs = defaultdict(lambda: defaultdict(list))
    errors = defaultdict(int)
    context = {}
    for path in paths:
        with open(path) as f:
            data = json.load(f)
        context = context or data.get("context", {})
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
    return runs, errors, context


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


def main(argv):
    commit = ""
    if len(argv) >= 2 and argv[0] == "--commit":
        commit, argv = argv[1], argv[2:]
    runs, errors, context = load(argv)
    f = Figures(runs)

    e_https_lo = f.med("engine/https/loopback/foreground", "requests_per_s")
    c_https_lo = f.med("curl/https/loopback/reuse", "requests_per_s")
    e_https_rtt = f.med(f"engine/https/{RTT}/foreground", "requests_per_s")
    c_https_rtt = f.med(f"curl/https/{RTT}/reuse", "requests_per_s")
    e_http_rtt = f.med(f"engine/http/{RTT}/foreground", "requests_per_s")
    c_http_rtt = f.med(f"curl/http/{RTT}/noreuse", "requests_per_s")
    c_mean = f.med(f"curl/https/{RTT}/reuse", "mean_us")
    added_fg = diff(f.med(f"engine/https/{RTT}/foreground", "mean_us"), c_mean)
    added_bg = diff(f.med(f"engine/https/{RTT}/background", "mean_us"), c_mean)

    def idle(proto, key, modes=("foreground", "background")):
        return f.med_of([f"idle/engine/{proto}/{m}" for m in modes], key)

    rows = [
        ("HTTPS requests/s, 10 in flight, loopback", rate(e_https_lo),
         rate(c_https_lo) + ratio(e_https_lo, c_https_lo), ">= 1.0x"),
        ("HTTPS requests/s, 10 in flight, 1-3 ms round trip", rate(e_https_rtt),
         rate(c_https_rtt) + ratio(e_https_rtt, c_https_rtt), ">= 0.95x"),
        ("HTTP requests/s, 10 in flight, 1-3 ms round trip (no connection reuse, as the pools require)",
         rate(e_http_rtt), rate(c_http_rtt) + ratio(e_http_rtt, c_http_rtt), ">= 0.95x"),
        ("added mean latency per request, 1-3 ms round trip",
         f"{ms(added_fg, True)} ({ms(added_bg, True)} in background mode)", "—", "<= 0.1 ms in both modes"),
        ("memory of one engine after one request",
         f"{kb(idle('http', 'kb_per_item'))} (HTTP) / {kb(idle('https', 'kb_per_item'))} (HTTPS)",
         f"{kb(f.med('idle/curl/http', 'kb_per_item'))} / {kb(f.med('idle/curl/https', 'kb_per_item'))} per handle",
         "<= 100 KB"),
        ("RSS of a process with 304 used, idle engines",
         f"{mb(idle('http', 'rss_kb'))} (HTTP) / {mb(idle('https', 'rss_kb'))} (HTTPS)",
         f"{mb(f.med('idle/curl/http', 'rss_kb'))} / {mb(f.med('idle/curl/https', 'rss_kb'))}", "<= 60 MB"),
        ("CPU of 304 used, idle engines, background mode",
         f"{pct(idle('http', 'cpu_percent', ('background',)))} (HTTP) / "
         f"{pct(idle('https', 'cpu_percent', ('background',)))} (HTTPS); foreground "
         f"{pct(idle('http', 'cpu_percent', ('foreground',)))} / {pct(idle('https', 'cpu_percent', ('foreground',)))}",
         f"{pct(f.med('idle/curl/http', 'cpu_percent'))} / {pct(f.med('idle/curl/https', 'cpu_percent'))}",
         "<= 0.3 %"),
        ("the same, arranged as the program runs them (comm executor registered with the task executor)",
         f"{pct(idle('http', 'cpu_percent', ('background-program',)))} (HTTP) / "
         f"{pct(idle('https', 'cpu_percent', ('background-program',)))} (HTTPS); foreground "
         f"{pct(idle('http', 'cpu_percent', ('foreground-program',)))} / "
         f"{pct(idle('https', 'cpu_percent', ('foreground-program',)))}",
         f"{pct(f.med('idle/curl/http', 'cpu_percent'))} / {pct(f.med('idle/curl/https', 'cpu_percent'))}",
         "<= 0.3 %"),
    ]

    out = []
    out.append("# Request engine benchmarks")
    out.append("")
    where = f"commit {commit}, " if commit else ""
    load_avg = context.get("load_avg")
    load_text = f", load average {', '.join(f'{x:.1f}' for x in load_avg)} at the start" if load_avg else ""
    out.append(f"Written by bench/run-all ({where}{context.get('date', '')}, {context.get('num_cpus', '?')} CPUs"
               f"{load_text}). Release build; the responder (bench_responder) runs in its own process; "
               "each figure is the median of its runs.")
    out.append("")
    out.append("| measure | engine | libcurl | goal |")
    out.append("|---|---|---|---|")
    for r in rows:
        out.append("| " + " | ".join(r) + " |")
    out.append("")
    out.append("How each figure is made:")
    out.append("- Requests/s: 10 requests in flight; the engine's caller waits for each result message and reads "
               "the value its reply carried; curl's multi interface reads every body. The engine's HTTPS pool keeps "
               "its connections; its HTTP pool opens one per request, so HTTP compares against curl with reuse off. "
               "The engine logs as the program does (a file, maximum level 2).")
    out.append("- Added mean latency: the engine's mean latency minus curl's, HTTPS with the 1-3 ms round trip; "
               "background mode runs the comm executor at its 20 ms period.")
    out.append("- Idle: 304 device engines (serial, HTTP or HTTPS) registered with one comm executor, one request "
               "each, then the process's resident size and its CPU use over an idle window; memory per engine is "
               "the growth of the resident size divided by 304. Each run is a fresh process. curl: 304 easy handles "
               "after one request each. The CPU window starts after a 1 s settle. Rows \"as the program runs them\" "
               "register the comm executor with a task executor (100 ms period in background mode, 1 ms in "
               "foreground) as the context does: the comm executor parks while every engine is idle and the task "
               "executor's ticks wake it; their foreground figure is mostly the task executor's own 1 ms period.")
    out.append("")
    out.append("## Requests, 10 in flight (times in ms)")
    out.append("")
    out.append("| case | runs | requests/s | median | mean | p90 | p99 | failed |")
    out.append("|---|---|---|---|---|---|---|---|")
    for name in sorted(n for n in set(runs) | set(errors) if not n.startswith("idle/")):
        failed = sum(runs[name].get("failed", [])) if name in runs else 0
        out.append(f"| {name} | {f.count(name, 'requests_per_s')}"
                   f"{' (' + str(errors[name]) + ' errors)' if errors.get(name) else ''} | "
                   f"{rate(f.med(name, 'requests_per_s'))} | {ms(f.med(name, 'median_us'))} | "
                   f"{ms(f.med(name, 'mean_us'))} | {ms(f.med(name, 'p90_us'))} | {ms(f.med(name, 'p99_us'))} | "
                   f"{failed:.0f} |")
    out.append("")
    out.append("## Idle engines and handles (304 each)")
    out.append("")
    out.append("| case | runs | process RSS | growth per engine or handle | CPU | failed |")
    out.append("|---|---|---|---|---|---|")
    for name in sorted(n for n in set(runs) | set(errors) if n.startswith("idle/")):
        failed = sum(runs[name].get("failed", [])) if name in runs else 0
        out.append(f"| {name} | {f.count(name, 'rss_kb')}"
                   f"{' (' + str(errors[name]) + ' errors)' if errors.get(name) else ''} | "
                   f"{mb(f.med(name, 'rss_kb'))} | {kb(f.med(name, 'kb_per_item'))} | "
                   f"{pct(f.med(name, 'cpu_percent'))} | {failed:.0f} |")
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
