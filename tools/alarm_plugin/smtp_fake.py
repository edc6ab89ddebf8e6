#!/usr/bin/python3
"""A mail server fake on loopback for rehearsals: accepts every message and logs it.

    smtp_fake.py [--address 127.0.0.1] [--port 2525]

Prints "smtp-fake ready address=ADDRESS:PORT" once it listens, then one line per command
and the subject and size of every message it takes. It offers AUTH PLAIN and LOGIN and
accepts any login; it never offers STARTTLS.
"""
import argparse
import asyncio
import sys


async def session(reader, writer):
    def send(line):
        writer.write((line + "\r\n").encode())

    send("220 smtp-fake ready")
    in_data = False
    message = []
    while True:
        raw = await reader.readline()
        if not raw:
            break
        line = raw.decode("utf-8", "replace").rstrip("\r\n")
        if in_data:
            if line == ".":
                in_data = False
                subject = next((l for l in message if l.lower().startswith("subject:")), "")
                print(f"smtp-fake message {len(message)} lines {subject}", flush=True)
                message = []
                send("250 queued")
            else:
                message.append(line)
            continue
        verb = line.split(" ", 1)[0].upper()
        shown = line if verb not in ("AUTH",) else "AUTH ..."
        print(f"smtp-fake <- {shown}", flush=True)
        if verb in ("EHLO", "HELO"):
            writer.write(b"250-smtp-fake\r\n250-AUTH PLAIN LOGIN\r\n250 SIZE 10000000\r\n")
        elif verb == "AUTH":
            if line.upper().startswith("AUTH LOGIN"):
                send("334 VXNlcm5hbWU6")
                await reader.readline()
                send("334 UGFzc3dvcmQ6")
                await reader.readline()
            send("235 ok")
        elif verb in ("MAIL", "RCPT", "RSET", "NOOP"):
            send("250 ok")
        elif verb == "DATA":
            in_data = True
            send("354 send")
        elif verb == "QUIT":
            send("221 bye")
            await writer.drain()
            break
        else:
            send("500 unknown")
        await writer.drain()
    writer.close()


async def main():
    parser = argparse.ArgumentParser(
        prog="smtp-fake", description=__doc__.strip().splitlines()[0],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=2525)
    args = parser.parse_args()
    if not args.address.startswith("127."):
        print("smtp-fake: only loopback addresses are served", file=sys.stderr)
        return 2
    server = await asyncio.start_server(session, args.address, args.port)
    port = server.sockets[0].getsockname()[1]
    print(f"smtp-fake ready address={args.address}:{port}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
