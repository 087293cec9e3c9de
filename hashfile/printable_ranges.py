#!/usr/bin/env python3
"""Writes printable_ranges.inc: the code points that glibc's C.UTF-8 locale calls printable
(iswprint), as md5sum's quoting of names asks it, in ranges, for hashfile's own quoting on
every platform. Run on Debian 12 (glibc 2.36) after a glibc update; the native test
quoted_name_test compares the table with the running glibc."""
import ctypes
import ctypes.util
import sys

LC_CTYPE = 0


def printable_ranges():
    libc = ctypes.CDLL(ctypes.util.find_library("c"))
    libc.setlocale.restype = ctypes.c_char_p
    if not libc.setlocale(LC_CTYPE, b"C.UTF-8"):
        sys.exit("printable_ranges.py: no C.UTF-8 locale")
    ranges = []
    start = None
    for code in range(0x110001):
        printable = code <= 0x10FFFF and libc.iswprint(code) != 0
        if printable and start is None:
            start = code
        elif not printable and start is not None:
            ranges.append((start, code - 1))
            start = None
    return ranges


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "printable_ranges.inc"
    with open(out, "w", encoding="ascii") as f:
        f.write("// Made by printable_ranges.py from glibc's C.UTF-8 locale: do not edit.\n")
        f.write("// The printable code points, as first and last of each range.\n")
        for first, last in printable_ranges():
            f.write("{0x%X, 0x%X},\n" % (first, last))


if __name__ == "__main__":
    main()
