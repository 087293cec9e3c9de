#!/usr/bin/python3
"""Runs HashDrop.exe in a private virtual display, in frames that Wine draws as Windows does (the
close box only), drops a sample file on it, saves a screenshot, prints the field's text (and any
box) and the screenshot's path, and ends the program and the display again. scripts/run.sh calls
it when there is no X display.

    scripts/drop_sample.py BUILD STATE
"""

import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import running_program  # noqa: E402


def main(build, state):
    os.makedirs(state, exist_ok=True)
    sample = os.path.join(state, "sample.txt")
    with open(sample, "w") as f:
        f.write("A sample file for HashDrop.\n")
    with running_program(build, state, with_windows_frames=True) as program:
        outcome = program.drop_and_settle(sample)
        shot = program.session.screenshot(os.path.join(state, "screenshot.png"))
        print("dropped:    %s" % sample)
        print("field:      %s" % outcome.field)
        for box in outcome.boxes:
            print("box:        %s: %s" % (box["title"], box["text"]))
        print("screenshot: %s" % shot)
        program.close_request()
        if not program.wait_exit(15):
            print("the program did not end after a close request", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
