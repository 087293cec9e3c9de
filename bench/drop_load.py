#!/usr/bin/python3
"""1000 drops in a row on one running HashDrop.exe under Wine, readable and failing files mixed,
every box read and dismissed. Checks every digest and every box, and prints the program's handle
count and memory (read by the probe) at start, after 100 and after 1000 drops.

    bench/drop_load.py [--build build/windows] [--drops 1000]

Needs a built Windows tree (cmake --build --preset windows); runs in a Wine session of its own
under BUILD/bench-wine, stopped at the end.
"""

import argparse
import hashlib
import os
import shutil
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import running_program, unix_to_wine  # noqa: E402


def stats_line(label, stats):
    return "%-16s handles %4d (GetProcessHandleCount %d)  working set %7.1f MiB  private %7.1f MiB" % (
        label,
        stats["handles_in_table"],
        stats["handle_count"],
        stats["working_set"] / 2**20,
        stats["pagefile"] / 2**20,
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(REPO, "build", "windows"))
    parser.add_argument("--drops", type=int, default=1000)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    files = os.path.join(build, "bench-files", "load")
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    good = []
    for i in range(24):
        path = os.path.join(files, "file %02d ü.bin" % i)
        data = bytes((j * 7 + i) & 0xFF for j in range(i * 997 + (1024 if i % 3 else 0)))
        with open(path, "wb") as f:
            f.write(data)
        good.append((path, "0x" + hashlib.md5(data).hexdigest().upper()))
    folder = os.path.join(files, "a folder %1")
    os.makedirs(folder)
    missing = os.path.join(files, "missing.txt")
    failing = [
        (folder, "Access to %s was denied." % unix_to_wine(folder)),
        (missing, "%s was not found." % unix_to_wine(missing)),
    ]

    with running_program(build) as program:
        samples = [stats_line("start", program.stats())]
        field = program.text()
        errors = 0
        started = time.monotonic()
        for n in range(1, args.drops + 1):
            if n % 5 == 0:
                path, text = failing[(n // 5) % 2]
                expected_field, expected_boxes = field, [text]
            else:
                path, digest = good[n % len(good)]
                expected_field, expected_boxes = digest, []
            got = program.drop_and_settle(path)
            texts = [b["text"] for b in got.boxes]
            if got.field != expected_field or texts != expected_boxes:
                errors += 1
                print("drop %d of %s: expected field %r and boxes %r, got %r and %r"
                      % (n, path, expected_field, expected_boxes, got.field, texts))
            field = got.field
            if n == 100:
                samples.append(stats_line("after 100", program.stats()))
        elapsed = time.monotonic() - started
        samples.append(stats_line("after %d" % args.drops, program.stats()))
        program.settle()
        alive = program.proc.poll() is None and program.text() == field
        print("\n".join(samples))
        print("%d drops in %.1f s (%.0f ms each), %d wrong, still answering: %s"
              % (args.drops, elapsed, 1000 * elapsed / args.drops, errors, "yes" if alive else "NO"))
        return 0 if errors == 0 and alive else 1


if __name__ == "__main__":
    sys.exit(main())
