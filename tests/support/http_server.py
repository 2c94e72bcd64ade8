#!/usr/bin/env python3
"""The tests' web server: python's http.server on a free loopback port, serving a folder.

Prints "PORT <n>" once it listens. Every request is appended to the log file as
"<method> <path> <Proxy-Authorization or ->". Besides plain files it knows:
  /wolno/<file>        the file's length is announced, then the body trickles slowly;
  /bezrozmiaru/<file>  the file without a length (the body ends when the connection closes);
  /cisza/<anything>    takes the request and never answers;
  /kroplami/<anything> announces 1000 bytes and sends one of them every 2 seconds;
  /przekieruj?do=<url> answers 302 with that address as Location.
With --proxy it stands in for a proxy server: any request is answered with 200 and a body
naming the address that was asked for.
"""
import argparse
import http.server
import os
import sys
import time
import urllib.parse


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--proxy", action="store_true")
    args = parser.parse_args()

    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def __init__(self, *a, **kw):
            super().__init__(*a, directory=args.dir, **kw)

        def log_message(self, *a):
            pass

        def note(self):
            with open(args.log, "a", encoding="utf-8") as log:
                auth = self.headers.get("Proxy-Authorization", "-")
                log.write("%s %s %s\n" % (self.command, self.path, auth))

        def do_GET(self):
            self.note()
            if args.proxy:
                body = ("przez proxy: " + self.path).encode()
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            if self.path.startswith("/cisza/"):
                time.sleep(3600)
                return
            if self.path.startswith("/kroplami/"):
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                try:
                    for _ in range(1000):
                        self.wfile.write(b"x")
                        self.wfile.flush()
                        time.sleep(2)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                return
            if self.path.startswith("/przekieruj?do="):
                target = urllib.parse.unquote(self.path[len("/przekieruj?do="):])
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            for prefix, slow in (("/wolno/", True), ("/bezrozmiaru/", False)):
                if self.path.startswith(prefix):
                    name = os.path.join(args.dir, os.path.basename(self.path))
                    if not os.path.isfile(name):
                        self.send_error(404, "File not found")
                        return
                    data = open(name, "rb").read()
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    if slow:
                        self.send_header("Content-Length", str(len(data)))
                    self.end_headers()
                    try:
                        if slow:
                            for i in range(0, len(data), 16):
                                self.wfile.write(data[i:i + 16])
                                self.wfile.flush()
                                time.sleep(0.2)
                        else:
                            self.wfile.write(data)
                    except (BrokenPipeError, ConnectionResetError):
                        pass
                    return
            super().do_GET()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
