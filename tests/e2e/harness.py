"""Runs the real HashDrop.exe under Wine on a virtual X display and looks at it from outside.

Pieces: the Wine session of the build tree (tests/wine/session.sh), the probe (probe.exe, a Win32
command server in the same prefix that reads windows and boxes), and the XDND drop source
(xdnd.py). Every wait has a deadline; nothing sleeps a fixed time to let the program catch up.

The program's caption and its field's id come from shell/resource.h, the one place that names
them (RESOURCE below); the dialog's English texts from shell/dialog_texts.inc, their one source
(TEXTS below).

The tests and bench scripts find their inputs in the environment:
  HASHDROP_EXE, HASHDROP_PROBE    the program and the probe
  HASHDROP_WINE_STATE             the session's state folder (display, prefix)
  HASHDROP_ARTIFACTS              where screenshots go
"""

import contextlib
import json
import os
import queue
import shlex
import subprocess
import sys
import threading
import time
import unittest

from xdnd import DropSource

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SESSION = os.path.join(REPO, "tests", "wine", "session.sh")

sys.path.insert(0, os.path.join(REPO, "res"))
from translations import defines, dialog_texts  # noqa: E402

# The caption and the field id, from the one place that names them; the dialog's English texts by
# their ids' names, from their one source.
RESOURCE = defines(os.path.join(REPO, "shell", "resource.h"))
TEXTS = dialog_texts()
CAPTION = RESOURCE["HASH_DIALOG_CAPTION"]
PLACEHOLDER = TEXTS["IDS_HASH_PLACEHOLDER"]


# Keys whose effect shows in the field's selection: pressed after the keys under test, they show
# that every earlier key has been handled once the field's first two characters are selected.
MARKER_KEYS = ("Home", "shift+Right", "shift+Right")
MARKER_SELECTION = (0, 2)
WS_EX_TOPMOST = 0x00000008  # a system-modal box is kept above all others


class Timeout(AssertionError):
    pass


def poll(check, timeout, what, interval=0.02):
    """Calls check until it returns something true, and returns that; fails after timeout s."""
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Timeout("expected %s within %.1f s" % (what, timeout))
        time.sleep(interval)


def from_env(name):
    value = os.environ.get(name)
    if not value:
        raise SystemExit("%s is not set (ctest sets it; see tests/e2e/CMakeLists.txt)" % name)
    return value


def unix_to_wine(path):
    """The name under which the program sees a Unix path: Wine's drive Z: is the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def md5sum(path):
    """md5sum's digest of the file in the program's form: "0x" and 32 uppercase digits."""
    out = subprocess.run(["md5sum", "--", path], check=True, capture_output=True).stdout
    return "0x" + out.split()[0].decode().upper()


class Session:
    """The build tree's Wine session: started if needed, its variables for child processes."""

    def __init__(self, state):
        self.state = state
        subprocess.run([SESSION, "start", state], check=True, timeout=120)
        words = shlex.split(
            subprocess.run(
                [SESSION, "env", state], check=True, capture_output=True, text=True, timeout=10
            ).stdout
        )
        self.env = dict(os.environ)
        for word in words:
            if "=" in word:
                key, value = word.split("=", 1)
                self.env[key] = value
        self.display = self.env["DISPLAY"]
        self._drops = None

    def stop(self):
        subprocess.run([SESSION, "stop", self.state], timeout=60)

    def drop(self, xid, paths, at=None):
        if self._drops is None:
            self._drops = DropSource(self.display)
        self._drops.drop(xid, paths, at=at)

    def xdotool(self, *args):
        return subprocess.run(
            ["xdotool", *args], env=self.env, check=True, capture_output=True, text=True, timeout=10
        ).stdout

    def x_windows(self, title):
        """X windows whose name is exactly title (none is no error)."""
        found = subprocess.run(
            ["xdotool", "search", "--name", "^%s$" % title], env=self.env, capture_output=True,
            text=True, timeout=10,
        )
        return found.stdout.split() if found.returncode == 0 else []

    def screenshot(self, path):
        subprocess.run(
            ["import", "-window", "root", path], env=self.env, check=True, timeout=30,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        )
        return path

    def close(self):
        if self._drops is not None:
            self._drops.close()
            self._drops = None


class ProbeError(AssertionError):
    pass


class Probe:
    """probe.exe under Wine: one command line in, one JSON line out."""

    def __init__(self, session, probe_exe):
        self.proc = subprocess.Popen(
            ["wine", probe_exe],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL,
            env=session.env,
            text=True,
            encoding="utf-8",
            errors="surrogateescape",
        )
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def ask(self, *words, timeout=30):
        self.proc.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.proc.stdin.flush()
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Timeout("the probe did not answer %r within %d s" % (words, timeout)) from None
        if line is None:
            raise ProbeError("the probe ended while asked %r" % (words,))
        answer = json.loads(line)
        if not answer.get("ok"):
            raise ProbeError("probe %r: %s" % (words, answer.get("error")))
        return answer

    def close(self):
        try:
            self.proc.stdin.write("quit\n")
            self.proc.stdin.flush()
            self.proc.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait(timeout=10)


class Outcome:
    """What one drop did: the field's text afterwards and the boxes it showed."""

    def __init__(self, field, boxes):
        self.field = field
        self.boxes = boxes

    def __repr__(self):
        return "field %r, boxes %r" % (self.field, [(b["title"], b["text"]) for b in self.boxes])


class Program:
    """One running instance of the program: its window, its process, drops and boxes."""

    START_TIMEOUT = 30

    def __init__(self, session, probe, exe, env=None, args=(), cwd=None):
        """env: variables to set for the program over the session's (LANG, for its language);
        args: its command line's arguments; cwd: its current folder (by default its own)."""
        self.session = session
        self.probe = probe
        self.exe = exe
        known = {w["hwnd"] for w in probe.ask("list")["windows"]}
        self.proc = subprocess.Popen(
            ["wine", exe, *args],
            cwd=cwd or os.path.dirname(exe),
            env={**session.env, **(env or {})},
            stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )

        def new_window():
            if self.proc.poll() is not None:
                raise AssertionError("%s ended at start, status %s" % (exe, self.proc.returncode))
            fresh = [w for w in probe.ask("list")["windows"] if w["hwnd"] not in known]
            return fresh[0] if fresh else None

        window = poll(new_window, self.START_TIMEOUT, "a window titled %s from %s" % (CAPTION, exe),
                      0.1)
        self.hwnd, self.pid, self.xid = window["hwnd"], window["pid"], window["xid"]

    # Looking
    def field(self):
        return self.probe.ask("field", self.hwnd)

    def text(self):
        return self.field()["text"]

    def boxes(self):
        return self.probe.ask("boxes", self.pid, self.hwnd)["boxes"]

    def sync(self, timeout=60):
        self.probe.ask("sync", self.hwnd, int(timeout * 1000), timeout=timeout + 10)

    def settle(self, timeout=60):
        """Returns once every drop so far has been handled or is showing its box. Twice: a message
        box is shown only when its own loop first finds the queue empty, after the first sync."""
        self.sync(timeout)
        self.sync(timeout)

    def stats(self):
        return self.probe.ask("stats", self.pid)

    # Acting
    def drop(self, *paths, at=None):
        """Drops at the screen point at, or at the window's centre."""
        self.session.drop(self.xid, list(paths), at=at)

    def dismiss(self, box, timeout=10):
        self.probe.ask("dismiss", box["hwnd"])
        poll(
            lambda: all(b["hwnd"] != box["hwnd"] for b in self.boxes()),
            timeout,
            "the box %r to close after OK" % box["text"],
        )

    def drop_and_settle(self, *paths, timeout=60, at=None):
        """Drops, waits until the program has handled the drop, reads and dismisses every box it
        showed, and returns the Outcome."""
        self.drop(*paths, at=at)
        self.settle(timeout)
        return self.outcome(timeout)

    def paste_and_settle(self, *keys, timeout=60, while_box=None):
        """Presses keys (a paste) on the focused window, waits until the program has handled
        them, reads and dismisses every box they brought up, and returns the Outcome.
        while_box(boxes), if given, runs while the first boxes are up.

        Key presses come in behind posted messages, so a sync alone does not show that they were
        handled: marker keys follow them, whose selection shows in the field once every earlier
        key has been handled. A box takes the keys that come after it, so either the marker or a
        box ends the wait."""
        self.settle(timeout)  # a sync leaves the caret at 0, unlike the marker's selection
        self.focus_keyboard()
        self.keys(*keys, *MARKER_KEYS)
        poll(lambda: self.boxes() or self.selection() == MARKER_SELECTION, timeout,
             "the keys %r handled, or a box" % (keys,))
        self.settle(timeout)
        if while_box is not None:
            boxes = self.boxes()
            if boxes:
                while_box(boxes)
        return self.outcome(timeout)

    def outcome(self, timeout=60):
        """Reads and dismisses every box the program shows, and returns the Outcome."""
        shown = []
        while True:
            boxes = self.boxes()
            if not boxes:
                break
            for box in boxes:
                shown.append(box)
                self.dismiss(box)
            self.settle(timeout)
        return Outcome(self.text(), shown)

    def selection(self):
        answer = self.probe.ask("selection", self.hwnd)
        return answer["start"], answer["end"]

    def double_click_field(self):
        """Double-clicks the middle of the field with the real pointer, as a user selects its
        digest (a word) to copy it."""
        field = [c for c in self.probe.ask("geometry", self.hwnd)["children"]
                 if c["id"] == RESOURCE["IDC_HASH_EDIT"]][0]
        left, top, right, bottom = field["rect"]
        self.session.xdotool("mousemove", str((left + right) // 2), str((top + bottom) // 2),
                             "click", "--repeat", "2", "--delay", "80", "1")

    def focus_keyboard(self):
        """Gives the window the X input focus, so that key presses reach it (no window manager)."""
        self.session.xdotool("windowfocus", str(self.xid))
        poll(
            lambda: self.session.xdotool("getwindowfocus").strip() == str(self.xid)
            and self.field()["active"] == self.hwnd,
            10,
            "the X focus and the active window on the dialog",
        )

    def keys(self, *keys):
        self.session.xdotool("key", "--delay", "20", *keys)

    def close_request(self):
        self.probe.ask("close", self.hwnd)

    def wait_exit(self, timeout=15):
        """True when the process has ended within timeout s (Wine takes ~2 s without a WM)."""
        try:
            self.proc.wait(timeout=timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)


class ProgramTestCase(unittest.TestCase):
    """Base of the end-to-end tests: one session and one probe for the class; start() runs the
    program (or a copy of it) and ends it when the test is over."""

    @classmethod
    def setUpClass(cls):
        cls.exe = from_env("HASHDROP_EXE")
        cls.artifacts = from_env("HASHDROP_ARTIFACTS")
        os.makedirs(cls.artifacts, exist_ok=True)
        cls.session = Session(from_env("HASHDROP_WINE_STATE"))
        cls.probe = Probe(cls.session, from_env("HASHDROP_PROBE"))

    @classmethod
    def tearDownClass(cls):
        cls.probe.close()
        cls.session.close()

    def start(self, exe=None, env=None, args=(), cwd=None):
        program = Program(self.session, self.probe, exe or self.exe, env, args, cwd)
        self.addCleanup(program.kill)
        return program

    @classmethod
    def class_program(cls):
        """One program for every test of the class (each Wine start costs about half a second),
        started by the first that asks and ended after the last; a test that needs a fresh one
        calls start(). Key presses reach it only while no program started beside it has ended."""
        if cls.__dict__.get("_class_program") is None:
            cls._class_program = Program(cls.session, cls.probe, cls.exe)
            cls.addClassCleanup(cls._class_program.kill)
        return cls._class_program

    @contextlib.contextmanager
    def case(self, name):
        """One row of a table of cases, as a sub-test named by the row's own name (a literal
        string in the test's file, for grep): the name shows in the output as the row runs, and
        in its failure."""
        print("    case: %s" % name, file=sys.stderr, flush=True)
        with self.subTest(case=name):
            yield

    def check_boxes(self, program, case, got, title, texts, icon="stop"):
        """The boxes that a file's failure (or a pasted digest: icon) brings up: each text as
        expected, the program's title, the icon, one OK button, owned by the dialog and
        application-modal."""
        self.assertEqual(
            [b["text"] for b in got], texts, "%s: expected boxes %r, got %r" % (case, texts, got)
        )
        for box in got:
            self.assertEqual(box["title"], title, "%s: expected title %r, got %r"
                             % (case, title, box["title"]))
            self.assertEqual(box["icon"], icon, "%s: expected the %s icon, got %r"
                             % (case, icon, box["icon"]))
            self.assertEqual([b["id"] for b in box["buttons"]], [1],
                             "%s: expected one OK button, got %r" % (case, box["buttons"]))
            self.assertEqual(box["owner"], program.hwnd, "%s: expected the dialog as owner, got %r"
                             % (case, box["owner"]))
            self.assertFalse(box["exstyle"] & WS_EX_TOPMOST, "%s: expected an application-modal "
                             "box, got WS_EX_TOPMOST (system-modal)" % case)


def windows_frames(session):
    """Makes Wine draw every window's frame of the session's prefix itself, from the window's
    styles, as Windows does: this dialog and its boxes get a caption with the close box only. A
    window manager would add its own boxes (minimise, maximise) to every window. For private
    prefixes only (screenshots): a user's windows keep their window manager's frames."""
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Decorated",
                    "/d", "N", "/f"], env=session.env, check=True, timeout=60,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


@contextlib.contextmanager
def running_program(build, state=None, with_windows_frames=False):
    """HashDrop.exe of the build tree `build`, running in a Wine session of its own (kept in
    `state`, by default BUILD/bench-wine), optionally with frames drawn as Windows draws them
    (windows_frames); the program, the probe and the session end with the block."""
    session = Session(state or os.path.join(build, "bench-wine"))
    with contextlib.ExitStack() as stack:
        stack.callback(session.stop)
        stack.callback(session.close)
        if with_windows_frames:
            windows_frames(session)
        probe = Probe(session, os.path.join(build, "tests", "e2e", "probe.exe"))
        stack.callback(probe.close)
        program = Program(session, probe, os.path.join(build, "shell", "HashDrop.exe"))
        stack.callback(program.kill)
        yield program
