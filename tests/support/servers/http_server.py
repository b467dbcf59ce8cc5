"""An HTTP server on 127.0.0.1 for the notification tests.

Binds port 0 and writes the port it got to --port-file once it listens. Every request's path and
query, as received, goes to --log; the reply waits --delay seconds, then comes with --status and
--body. The first --fail-first requests get status 500 and "Database down" instead.
"""

import argparse
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from port_file import announce_port

args = None
requests = 0


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        global requests
        requests += 1
        if args.log:
            with open(args.log, "a") as f:
                f.write(self.path + "\n")
        time.sleep(args.delay)
        failing = requests <= args.fail_first
        body = ("Database down" if failing else args.body).encode("utf-8")
        self.send_response(500 if failing else args.status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *unused):
        pass


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--status", type=int, default=200)
    parser.add_argument("--body", default="")
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--log")
    parser.add_argument("--fail-first", type=int, default=0)
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    announce_port(args.port_file, server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
