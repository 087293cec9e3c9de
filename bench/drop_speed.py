#!/usr/bin/python3
"""Time from the drop of a cached 1 GiB file on HashDrop.exe (under Wine) to its digest in the
field, against md5sum on the same file in the same run; several rounds, median ratio.

    bench/drop_speed.py [--build build/windows] [--rounds 5] [--size-mib 1024]

The field is read by the probe, whose WM_GETTEXT waits while the program is busy hashing, so the
time ends as soon as the digest is there. Target: ratio at most 1.15.
"""

import argparse
import os
import statistics
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import md5sum, poll, running_program  # noqa: E402


def make_file(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    block = bytes(range(256)) * 4096  # 1 MiB
    with open(path, "wb") as f:
        for i in range(size // len(block)):
            f.write(block[i % 256:] + block[: i % 256])
        f.write(block[: size % len(block)])


def timed_md5sum(path):
    started = time.monotonic()
    digest = md5sum(path)
    return time.monotonic() - started, digest


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "windows"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--size-mib", type=int, default=1024)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    folder = os.path.join(build, "bench-files")
    os.makedirs(folder, exist_ok=True)
    big = os.path.join(folder, "big-%d-MiB.bin" % args.size_mib)
    small = os.path.join(folder, "small.txt")
    with open(small, "wb") as f:
        f.write(b"resets the field between rounds\n")
    make_file(big, args.size_mib * 2**20)
    timed_md5sum(big)  # into the page cache

    ratios = []
    with running_program(build) as program:
        for n in range(1, args.rounds + 1):
            native, digest = timed_md5sum(big)
            program.drop_and_settle(small)
            started = time.monotonic()
            program.drop(big)
            poll(lambda: program.text() == digest, 300, "the digest of " + big, interval=0.005)
            dropped = time.monotonic() - started
            ratios.append(dropped / native)
            print("round %d: md5sum %.3f s, drop to digest %.3f s, ratio %.3f"
                  % (n, native, dropped, ratios[-1]))
        print("median ratio %.3f over %d rounds (target <= 1.15)"
              % (statistics.median(ratios), len(ratios)))
        return 0


if __name__ == "__main__":
    sys.exit(main())
