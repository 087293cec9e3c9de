#!/usr/bin/python3
"""Runs a command with its standard output on a full non-blocking pipe, so that its first write
there fails (EAGAIN); the pipe is drained only once the command waits for room in it (or has
ended), and from then on takes every write.

    full_pipe.py COMMAND [ARGS...]

Prints what came through the pipe after the bytes that filled it, and exits with the command's
status. The command's standard error is this script's.
"""

import os
import subprocess
import sys
import time


def fill(fd):
    """Writes to the non-blocking fd until it refuses; returns the bytes written."""
    filled = 0
    for size in (4096, 1):
        try:
            while True:
                filled += os.write(fd, b"x" * size)
        except BlockingIOError:
            pass
    return filled


def waiting_for_room(pid):
    """Whether the process sleeps in a poll (the kernel function it waits in says so)."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            return "poll" in f.read()
    except OSError:
        return False


def main(command):
    reader, writer = os.pipe()
    os.set_blocking(writer, False)
    filled = fill(writer)
    child = subprocess.Popen(command, stdout=writer)
    os.close(writer)
    # Nothing is read until the command has met the full pipe: it then either waits for room
    # or has given up and ended.
    while child.poll() is None and not waiting_for_room(child.pid):
        time.sleep(0.01)
    data = b""
    while True:
        part = os.read(reader, 65536)
        if not part:
            break
        data += part
    status = child.wait()
    sys.stdout.buffer.write(data[filled:])
    return status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
