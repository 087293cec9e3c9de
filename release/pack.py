#!/usr/bin/python3
"""Packs the release archive so that the same files give the same bytes.

The entries sit in one top folder named after the archive, in name order, with SHA256SUMS (the
format that `sha256sum -c` reads) beside the files. Every entry has the same date,
SOURCE_DATE_EPOCH (at_commit_time.sh sets it to the commit's time). Modes are fixed (0755 for
folders and programs, 0644 for the rest), whatever the build's umask.

Usage: SOURCE_DATE_EPOCH=SECONDS pack.py ARCHIVE.zip FILE...
       pack.py --sums FILE...   (prints the SHA256SUMS that the archive of FILEs holds)
"""
import hashlib
import os
import sys
import time
import zipfile

ZIP_EPOCH = 315532800  # 1980-01-01, the earliest date a ZIP entry can hold
UNIX = 3  # "made by" system: unzip honours Unix modes only from this one
DIRECTORY = 0x10  # the MS-DOS folder attribute


def entry(name, date, mode):
    info = zipfile.ZipInfo(name, date_time=date)
    info.create_system = UNIX
    info.external_attr = mode << 16
    if name.endswith("/"):
        info.external_attr |= DIRECTORY
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def read_with_sums(paths):
    """The files by name, and SHA256SUMS: the sum of each, in name order."""
    files = {}
    for path in paths:
        with open(path, "rb") as f:
            files[os.path.basename(path)] = f.read()
    if len(files) != len(paths) or "SHA256SUMS" in files:
        sys.exit("pack.py: the files' names must differ from each other and SHA256SUMS")
    files["SHA256SUMS"] = "".join(
        "%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)
        for name, data in sorted(files.items())).encode()
    return files


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "--sums":
        sys.stdout.buffer.write(read_with_sums(sys.argv[2:])["SHA256SUMS"])
        return
    if len(sys.argv) < 3 or not os.environ.get("SOURCE_DATE_EPOCH"):
        sys.exit(__doc__)
    archive, paths = sys.argv[1], sys.argv[2:]
    date = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), ZIP_EPOCH))[:6]
    top = os.path.basename(archive)[: -len(".zip")] + "/"
    files = read_with_sums(paths)

    partial = archive + ".part"
    with zipfile.ZipFile(partial, "w", compresslevel=9) as z:
        z.writestr(entry(top, date, 0o40755), b"")
        for name in sorted(files):
            mode = 0o100755 if name.endswith(".exe") else 0o100644
            z.writestr(entry(top + name, date, mode), files[name])
    os.replace(partial, archive)


if __name__ == "__main__":
    main()
