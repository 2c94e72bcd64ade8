#!/usr/bin/env python3
"""The tests' FTP server: pyftpdlib on a free loopback port.

Prints "PORT <n>" once it listens. With --cert and --key the server requires explicit TLS on the
control and the data connections (--no-tls: TLS is not offered at all). The users --user and
--user + "@127.0.0.1" (the proxy's form of the login) share the password and the home folder.
Every command received goes into --log, one a line ("PASS" without its argument). --throttle
limits the data channel to that many bytes a second both ways.
"""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--home", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--no-tls", action="store_true")
    parser.add_argument("--user", default="svc")
    parser.add_argument("--password", default="tajne")
    parser.add_argument("--throttle", type=int, default=0)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    for user in (args.user, args.user + "@127.0.0.1"):
        authorizer.add_user(user, args.password, args.home, perm="elradfmwT")

    base = FTPHandler
    if not args.no_tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    log = open(args.log, "a", encoding="utf-8", buffering=1)

    class Handler(base):
        def pre_process_command(self, line, cmd, arg):
            log.write(cmd if cmd == "PASS" else line)
            log.write("\n")
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    if not args.no_tls:
        Handler.certfile = args.cert
        Handler.keyfile = args.key
        Handler.tls_control_required = True
        Handler.tls_data_required = True
    if not args.no_tls:
        from pyftpdlib.handlers import TLS_DTPHandler
        bases = (TLS_DTPHandler, ThrottledDTPHandler) if args.throttle > 0 else (TLS_DTPHandler,)

        # A client may start the data connection's TLS before it sends the transfer command; the
        # library's data channel would take that early traffic for a hang-up.
        class EarlyTlsDtp(*bases):
            read_limit = args.throttle
            write_limit = args.throttle

            def readable(self):
                if self._ssl_accepting:
                    return True
                return super().readable()

        Handler.dtp_handler = EarlyTlsDtp
    elif args.throttle > 0:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle

        Handler.dtp_handler = Throttled

    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
