#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A receiving desktop for the memo protocol, written from the wire description alone and
sharing no code with the program, so that tests can hold our sender against it.

It listens on ADDRESS:PORT (port 0: any free one, printed as "READY <port>"), serves each
connection by its first code and writes what arrived as JSON lines to --log:
  1  OfferMemo  -> 2 AcceptOffer (or 3 DeclineOffer with --absent TEXT), then 4 MemoHead
                   -> 31 HeadAccepted (94 KindUnsupported for kind bits 8..15 other than 0/1,
                   or with --old), 5 BodyStart -> 32 PieceAccepted (39 BodyRefused for no body
                   or with --refuse), 6 BodyMore -> 32, the empty block -> 99 BodyComplete.
  50 StatusQuery -> 52 StatusPresent (51 StatusAbsent with --absent)
  22..25 receipts: a 16-byte GUID block and an address block; no reply.
All integers are 32-bit little-endian; a block is a count and that many bytes.
"""
import argparse
import json
import socket
import struct
import sys

PARTY = 448        # address 128, user id 64, name 128, e-mail 128
WIRE_HEADER = 72   # kind 4, id 16, iconified, left, top, width, height, colour (4 each),
                   # created 8, modified 8, changed 4, flags 4, recipientCount 4
RECIPIENT = 321    # state 1, address 128, user id 64, name 128


class Closed(Exception):
    pass


def recv_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(min(65536, n - len(data)))
        if not chunk:
            raise Closed()
        data += chunk
    return data


def u32(conn):
    return struct.unpack("<I", recv_exact(conn, 4))[0]


def block(conn, limit):
    n = u32(conn)
    if n > limit:
        raise Closed()
    return recv_exact(conn, n)


def field(raw):
    return raw.split(b"\0", 1)[0].decode("cp949", errors="replace")


def send_code(conn, code):
    conn.sendall(struct.pack("<I", code))


def serve(conn, peer, args, log):
    code = u32(conn)
    if code == 50:
        send_code(conn, 51 if args.absent is not None else 52)
        log({"peer": peer, "status": True})
        return
    if 22 <= code <= 25:
        guid = block(conn, 16)
        address = block(conn, 256)
        log({"peer": peer, "receipt": code, "guid": guid.hex(), "address": field(address)})
        return
    if code != 1:
        while conn.recv(50):
            pass
        return
    if args.hangup_after_offer:
        return
    if args.absent is not None:
        text = args.absent.encode("cp949") + b"\0"
        conn.sendall(struct.pack("<II", 3, len(text)) + text)
        return
    send_code(conn, 2)
    if u32(conn) != 4:
        return
    party = recv_exact(conn, PARTY)
    header = recv_exact(conn, WIRE_HEADER)
    kind, = struct.unpack_from("<i", header, 0)
    colour, = struct.unpack_from("<I", header, 40)
    created, modified = struct.unpack_from("<dd", header, 44)
    flags, count = struct.unpack_from("<Ii", header, 64)
    recipients = []
    for _ in range(max(0, min(count, 1000))):
        r = recv_exact(conn, RECIPIENT)
        recipients.append({"state": r[0], "address": field(r[1:129]), "id": field(r[129:193]), "name": field(r[193:321])})
    memo = {
        "peer": peer,
        "sender": {"address": field(party[0:128]), "id": field(party[128:192]),
                   "name": field(party[192:320]), "email": field(party[320:448])},
        "kind": kind, "guid": header[4:20].hex(), "colour": colour, "created": created,
        "modified": modified, "flags": flags, "recipients": recipients,
    }
    if args.old or (kind >> 8) & 0xFF not in (0, 1):
        send_code(conn, 94)
        return
    send_code(conn, 31)
    if u32(conn) != 5:
        return
    total = u32(conn)
    body = block(conn, 2048)
    if args.refuse or total == 0 or not body:
        send_code(conn, 39)
        return
    send_code(conn, 32)
    while True:
        code = u32(conn)
        if code != 6:
            return
        piece = block(conn, 2048)
        if not piece:
            break
        body += piece
        if len(body) > total:
            return
        send_code(conn, 32)
    send_code(conn, 99)
    memo["total"] = total
    memo["body"] = body.decode("latin-1")
    log(memo)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("address")
    parser.add_argument("port", type=int)
    parser.add_argument("--log", required=True)
    parser.add_argument("--absent")
    parser.add_argument("--refuse", action="store_true")
    parser.add_argument("--old", action="store_true")
    parser.add_argument("--hangup-after-offer", action="store_true")
    args = parser.parse_args()

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((args.address, args.port))
    server.listen(5)
    print("READY", server.getsockname()[1], flush=True)

    def log(entry):
        with open(args.log, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry, ensure_ascii=False) + "\n")

    while True:
        conn, (peer, _) = server.accept()
        with conn:
            try:
                serve(conn, peer, args, log)
            except Closed:
                pass


if __name__ == "__main__":
    sys.exit(main())
