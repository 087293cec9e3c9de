"""The check of a released HashDrop.exe under Wine that the unsigned and the signed archive share:
a real drop, a failing drop and a real Escape key, on the program that the test case runs
(tests/e2e/harness.py's ProgramTestCase, HASHDROP_EXE)."""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
from harness import PLACEHOLDER, md5sum  # noqa: E402
from test_drops import denied  # noqa: E402

EXIT_TIMEOUT = 15  # Wine takes about 2 s to end a program without a window manager


def drop_failing_drop_and_escape(case, folder_name):
    """Drops a file (its digest shows), then a folder (a box, the digest stays), then presses
    Escape (the program ends); the files go to the artifacts' FOLDER_NAME."""
    files = os.path.join(case.artifacts, folder_name)
    shutil.rmtree(files, ignore_errors=True)
    folder = os.path.join(files, "a folder")
    os.makedirs(folder)
    sample = os.path.join(files, "sample.txt")
    with open(sample, "wb") as f:
        f.write(b"A file dropped on the released program.\n")

    program = case.start()
    case.assertEqual(program.text(), PLACEHOLDER)
    got = program.drop_and_settle(sample)
    case.assertEqual((got.field, got.boxes), (md5sum(sample), []))
    got = program.drop_and_settle(folder)
    case.assertEqual(got.field, md5sum(sample))
    case.assertEqual([(b["title"], b["text"]) for b in got.boxes],
                     [("HashDrop", denied(folder))])
    program.focus_keyboard()
    program.keys("Escape")
    case.assertTrue(program.wait_exit(EXIT_TIMEOUT),
                    "expected the program to end within %d s after Escape" % EXIT_TIMEOUT)
