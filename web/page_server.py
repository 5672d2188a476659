#!/usr/bin/python3
"""Serves the built page on this computer with the two headers that make it cross-origin
isolated, which the browser requires before it shares memory between the page and its audio
thread: the meters then travel through shared memory instead of messages.

usage: python3 web/page_server.py [DIR] [--port PORT]      (default out/web, port 8000)
"""
import argparse
import functools
import http.server


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def handler(directory, isolated=True, quiet=False):
    base = IsolatedHandler if isolated else http.server.SimpleHTTPRequestHandler
    if quiet:
        base = type("Quiet" + base.__name__, (base,), {"log_message": lambda self, *args: None})
    return functools.partial(base, directory=str(directory))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("directory", nargs="?", default="out/web")
    parser.add_argument("--port", type=int, default=8000)
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler(args.directory))
    print(f"Serving {args.directory} at http://localhost:{args.port}/ (cross-origin isolated)")
    server.serve_forever()


if __name__ == "__main__":
    main()
