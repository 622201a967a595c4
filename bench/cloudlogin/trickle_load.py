#!/usr/bin/env python3
"""Clients that hold places of an HTTPS server: each of N connections shakes
hands, sends a request head naming a long body and the body's first byte, then
one more byte every few seconds, and is opened again as soon as the server
closes it. Runs until SIGTERM or SIGINT, then prints one JSON line: how often
the connections were opened and closed by the server.

Run by bench/cloud_login_load against the cloud stand-in.
  trickle_load.py --port 8443 [--connections 32] [--every 2]
"""
import argparse
import json
import select
import signal
import socket
import ssl
import sys
import threading

BODY_BYTES = 1048576  # within the stand-in's bound, so the head is taken up


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--connections", type=int, default=32)
    ap.add_argument("--every", type=float, default=2.0)
    args = ap.parse_args()

    # Another user of the server, not the program: it trusts nothing and checks nothing.
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_NONE
    head = (f"POST / HTTP/1.1\r\nHost: {args.host}:{args.port}\r\nContent-Type: application/json\r\n"
            f"Content-Length: {BODY_BYTES}\r\n\r\n{{").encode()
    stop = threading.Event()
    lock = threading.Lock()
    counts = {"opened": 0, "closed": 0, "heads_sent": 0}

    def note(key):
        with lock:
            counts[key] += 1

    def hold():
        while not stop.is_set():
            try:
                with socket.create_connection((args.host, args.port)) as raw:
                    note("opened")
                    with ctx.wrap_socket(raw) as tls:
                        tls.sendall(head)
                        note("heads_sent")
                        while not stop.is_set():
                            # The server sends nothing before the body is whole: a
                            # readable socket is its close.
                            ready, _, _ = select.select([tls], [], [], args.every)
                            if ready and not tls.recv(4096):
                                break
                            tls.sendall(b"a")
            except (OSError, ValueError):
                pass
            if not stop.is_set():
                note("closed")

    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    threads = [threading.Thread(target=hold, daemon=True) for _ in range(args.connections)]
    for t in threads:
        t.start()
    while not stop.is_set():
        stop.wait(0.5)
    with lock:
        print(json.dumps(counts))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
