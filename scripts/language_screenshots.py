#!/usr/bin/python3
"""Takes the screenshots of HashDrop in its languages that the README shows: for each language
and display scale below, the dialog after a drop, and the box that a dropped folder brings up,
on a private virtual display, in frames that Wine draws from each window's styles as Windows
does; for the languages of SHA256_SHOTS, also the box that the file's SHA-256, pasted from its
sha256sum line, brings up.

    scripts/language_screenshots.py BUILD STATE OUT_FOLDER

BUILD is a Windows build tree (build/windows); STATE a folder for the private Wine session; the
pictures go to OUT_FOLDER as LANGUAGE-DPI.png.
"""

import hashlib
import os
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import SESSION, Probe, Program, Session, poll, windows_frames  # noqa: E402

# (file name part, LANG) at each scale.
SHOTS = {
    96: [("en", "C.UTF-8"), ("de", "de_DE.UTF-8"), ("fr", "fr_FR.UTF-8"), ("ru", "ru_RU.UTF-8"),
         ("ja", "ja_JP.UTF-8"), ("zh-Hant", "zh_TW.UTF-8")],
    192: [("de", "de_DE.UTF-8"), ("ja", "ja_JP.UTF-8")],
}
# (file name part, DPI) of the SHA-256 match box.
SHA256_SHOTS = {("en", 96), ("de", 96)}
MARGIN = 12  # pixels around the windows, at 96 DPI


def session_at(state, dpi):
    """The private session at the display scale dpi."""
    subprocess.run([SESSION, "scale", state, str(dpi)], check=True, timeout=180)
    session = Session(state)
    windows_frames(session)
    return session


def crop(session, state, rect, dpi, path):
    """Saves the screen's part around the window rectangle rect (its frame and title bar are in
    it: Wine draws them)."""
    margin = MARGIN * dpi // 96
    left, top, right, bottom = rect
    left, top, right, bottom = left - margin, top - margin, right + margin, bottom + margin
    shot = session.screenshot(os.path.join(state, "screen.png"))
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top,
                    max(left, 0), max(top, 0)), "+repage", "-strip", path], check=True, timeout=60)
    print(path)


def shoot(session, probe, build, state, out, dpi, code, locale, demo):
    # Short paths read better in a box: the files are in a private folder under the system's
    # temporary one.
    sample = os.path.join(demo, "sample.txt")
    folder = os.path.join(demo, "photos")
    os.makedirs(folder, exist_ok=True)
    with open(sample, "w") as f:
        f.write("A sample file for HashDrop.\n")

    program = Program(session, probe, os.path.join(build, "shell", "HashDrop.exe"),
                      {"LANG": locale})
    try:
        program.drop_and_settle(sample)
        crop(session, state, probe.ask("geometry", program.hwnd)["window"], dpi,
             os.path.join(out, "%s-%d.png" % (code, dpi)))
        program.drop(folder)
        program.settle()
        box = poll(program.boxes, 30, "the box for a folder")[0]
        crop(session, state, probe.ask("geometry", box["hwnd"])["window"], dpi,
             os.path.join(out, "%s-box-%d.png" % (code, dpi)))
        program.dismiss(box)
        if (code, dpi) in SHA256_SHOTS:
            with open(sample, "rb") as f:
                line = "%s  sample.txt" % hashlib.sha256(f.read()).hexdigest()
            probe.ask("clipblock", "text", (line + "\0").encode("utf-16-le").hex())
            program.focus_keyboard()
            program.keys("ctrl+v")
            box = poll(program.boxes, 30, "the box for a pasted SHA-256")[0]
            crop(session, state, probe.ask("geometry", box["hwnd"])["window"], dpi,
                 os.path.join(out, "%s-sha256-box-%d.png" % (code, dpi)))
            program.dismiss(box)
    finally:
        program.kill()


def main(build, state, out):
    os.makedirs(state, exist_ok=True)
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="demo-") as demo:
        for dpi, shots in SHOTS.items():
            session = session_at(state, dpi)
            try:
                probe = Probe(session, os.path.join(build, "tests", "e2e", "probe.exe"))
                try:
                    for code, locale in shots:
                        shoot(session, probe, build, state, out, dpi, code, locale, demo)
                finally:
                    probe.close()
            finally:
                session.close()
                session.stop()
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*(os.path.abspath(arg) for arg in sys.argv[1:])))
