#!/usr/bin/env python3
"""The tests' mail server: aiosmtpd on a free loopback port.

Prints "PORT <n>" once it listens. STARTTLS is offered with the given certificate and required
before anything else (--no-tls: not offered at all). AUTH LOGIN (and PLAIN) for one user. Each
message taken is stored in --dir as <n>.eml (the data as received) with <n>.env beside it (first
line the sender, then one recipient a line). A message to a recipient whose address begins with
"odmowa" is refused after DATA with 554; the recipient "cisza" is never answered.
"""
import argparse
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--no-tls", action="store_true")
    parser.add_argument("--user", default="nadawca")
    parser.add_argument("--password", default="tajne")
    args = parser.parse_args()

    counter = {"n": 0}

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.lower().startswith("cisza"):
                await asyncio.sleep(3600)
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            rcpts = [r.lower() for r in envelope.rcpt_tos]
            if any(r.startswith("odmowa") for r in rcpts):
                return "554 5.7.1 Message refused by policy"
            counter["n"] += 1
            base = os.path.join(args.dir, "%d" % counter["n"])
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".env", "w", encoding="utf-8") as f:
                f.write(envelope.mail_from + "\n")
                for r in envelope.rcpt_tos:
                    f.write(r + "\n")
            os.replace(base + ".eml.part", base + ".eml")
            return "250 2.0.0 OK"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        return AuthResult(success=ok, handled=False)

    context = None
    if not args.no_tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def factory():
        return SMTP(Handler(), hostname="localhost", tls_context=context,
                    require_starttls=context is not None, authenticator=authenticator,
                    auth_required=False, auth_require_tls=True)

    async def serve():
        server = await asyncio.get_running_loop().create_server(factory, "127.0.0.1", 0)
        print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
        await server.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    sys.exit(main())
