#!/usr/bin/env python3
"""Writes a uniform exam file without kavro's own code: the container is built here, compressed with
Python's zlib and scrambled with the plain XOR transform (variant 1) under KAVRO_EXAM_KEY."""

import argparse
import os
import struct
import sys
import zlib

SIGNATURE = bytes([0x0C, 0x00, 0x0D, 0x0E]) + b"CODE"


def container(entries, compressed):
    payload = SIGNATURE + struct.pack("<i", len(entries))
    for name, data in entries:
        payload += struct.pack("<H", len(name)) + name + struct.pack("<i", len(data)) + data
    if compressed:
        return b"\x26" + zlib.compress(payload, 9)
    return b"\x00" + payload


def scramble_xor(plain, key, header):
    # Variant 1 is the only one whose header range (47..61) leaves the key bytes as they are;
    # an even header byte uses the key in reverse order.
    variant = (header - 32) // 15
    if variant != 1:
        sys.exit("header byte %d does not select the XOR variant" % header)
    k = key if header % 2 == 1 else key[::-1]
    return bytes([header]) + bytes(b ^ k[i % len(k)] for i, b in enumerate(plain))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("output")
    parser.add_argument("--header", type=int, default=47)
    parser.add_argument("--text", help="UTF-8 file stored as the exam text (Windows-1251, CR LF)")
    parser.add_argument("--entry", nargs=2, action="append", default=[], metavar=("NAME", "FILE"),
                        help="an entry stored under NAME with the bytes of FILE")
    parser.add_argument("--plain", action="store_true", help="do not compress the container")
    args = parser.parse_args()

    entries = []
    if args.text:
        with open(args.text, encoding="utf-8") as f:
            text = f.read()
        entries.append((b"unifileexam", text.replace("\n", "\r\n").encode("cp1251")))
    for name, path in args.entry:
        with open(path, "rb") as f:
            entries.append((name.encode("cp1251"), f.read()))

    key = os.environ["KAVRO_EXAM_KEY"].encode("cp1251")
    with open(args.output, "wb") as f:
        f.write(scramble_xor(container(entries, not args.plain), key, args.header))


if __name__ == "__main__":
    main()
