#!/usr/bin/env python3
"""Reads the messages the tests' mail server stored (<n>.eml, <n>.env) with Python's email parser
and prints them as one JSON array: subject and sender decoded, the header names present, the
envelope's recipients, and each leaf part with its type, charset, file name, text and size."""
import email
import email.header
import email.policy
import json
import os
import sys


def decoded(value):
    if value is None:
        return None
    return str(email.header.make_header(email.header.decode_header(value)))


def main():
    folder = sys.argv[1]
    names = sorted((n for n in os.listdir(folder) if n.endswith(".eml")), key=lambda n: int(n[:-4]))
    out = []
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            raw = f.read()
        msg = email.message_from_bytes(raw, policy=email.policy.compat32)
        with open(os.path.join(folder, name[:-4] + ".env"), encoding="utf-8") as f:
            env = f.read().split("\n")
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            charset = part.get_content_charset()
            parts.append({
                "type": part.get_content_type(),
                "charset": charset,
                "filename": decoded(part.get_filename()),
                "text": payload.decode(charset or "latin-1", "replace"),
                "size": len(payload),
            })
        out.append({
            "subject": decoded(msg["Subject"]),
            "from": decoded(msg["From"]),
            "to": decoded(msg["To"]),
            "cc": decoded(msg["Cc"]),
            "receipt": decoded(msg["Disposition-Notification-To"]),
            "headers": list(msg.keys()),
            "mailFrom": env[0],
            "rcpt": [r for r in env[1:] if r],
            "parts": parts,
        })
    print(json.dumps(out))


if __name__ == "__main__":
    sys.exit(main())
