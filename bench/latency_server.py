#!/usr/bin/python3
"""The loopback media server of the tests (tests/fixtures/media_server.py)
with the latency of a real connection: every response starts only after a
fixed delay, as if each request paid a round trip to a distant server.

usage: latency_server.py --root DIR --delay-ms MS [--port-file FILE]
Requests are served in parallel, each delayed on its own, as a real server
far away would answer several open connections at once."""
import argparse
import os
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "fixtures"))
import media_server  # noqa: E402


class DelayedHandler(media_server.Handler):
    def _serve(self, head):
        time.sleep(self.server.delay)
        super()._serve(head)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--delay-ms", type=float, default=80)
    ap.add_argument("--port-file")
    args = ap.parse_args()

    srv = media_server.Server(("127.0.0.1", 0), DelayedHandler)
    srv.root = os.path.abspath(args.root)
    srv.delay = args.delay_ms / 1000.0
    port = srv.server_address[1]
    srv.base = "http://127.0.0.1:%d" % port

    return media_server.serve(srv, args.port_file)


if __name__ == "__main__":
    sys.exit(main())
