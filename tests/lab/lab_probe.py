#!/usr/bin/env python3
"""Round trips of TCP connections from this namespace.

    lab_probe.py rtt HOST PORT COUNT   prints the median time of COUNT connections (a refused one counts:
                                       its reset came back), status 1 when the host does not answer
"""
import socket
import statistics
import sys
import time


def connect_ms(host, port, timeout=2.0):
    s = socket.socket()
    s.settimeout(timeout)
    start = time.monotonic()
    try:
        s.connect((host, port))
    except ConnectionRefusedError:
        pass
    except OSError:
        return None
    finally:
        s.close()
    return (time.monotonic() - start) * 1000


def main():
    if len(sys.argv) != 5 or sys.argv[1] != "rtt":
        print(__doc__, file=sys.stderr)
        return 2
    host, port, count = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    times = [connect_ms(host, port) for _ in range(count)]
    if any(t is None for t in times):
        return 1
    print(f"{statistics.median(times):.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
