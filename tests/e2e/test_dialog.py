"""The real HashDrop.exe under Wine on a real X display, seen from outside: its window, its field
and what a screen reader reads of it, the keys that end it, independent instances, and what it
leaves behind in the Wine prefix."""

import hashlib
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (  # noqa: E402
    CAPTION, MARKER_KEYS, MARKER_SELECTION, PLACEHOLDER, ProgramTestCase, Session, from_env,
    md5sum, poll)

ES_READONLY = 0x0800
ROLE_SYSTEM_TEXT = 42  # the accessible role of an edit field
EXIT_TIMEOUT = 15  # Wine takes about 2 s to end a program without a window manager


def centred(window, work):
    """Where the dialog belongs: centred in the work area, each division rounded toward zero,
    then pushed back inside it with the left and top edges winning."""
    width, height = window[2] - window[0], window[3] - window[1]

    def place(low, high, size):
        start = int((low + high) / 2) - int(size / 2)
        if start + size > high:
            start = high - size
        return max(start, low)

    left, top = place(work[0], work[2], width), place(work[1], work[3], height)
    return [left, top, left + width, top + height]


class Dialog(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.sample = os.path.join(cls.artifacts, "sample.txt")
        with open(cls.sample, "wb") as f:
            f.write(b"HashDrop sample file\n")

    def marker(self, program):
        """Keys whose effect shows in the field's selection, pressed after the keys under test:
        once the selection reads (0, 2), every earlier key has been handled."""
        program.keys(*MARKER_KEYS)
        poll(lambda: program.selection() == MARKER_SELECTION, 10,
             "the marker keys to select the field's first two characters")

    def test_window_is_centred_in_the_work_area(self):
        program = self.start()
        geometry = self.probe.ask("geometry", program.hwnd)
        window, work = geometry["window"], geometry["work"]
        self.assertEqual(window, centred(window, work),
                         "expected the window at %r in work area %r, got %r"
                         % (centred(window, work), work, window))

    def test_field_at_start(self):
        program = self.start()
        field = program.field()
        self.assertEqual(field["text"], PLACEHOLDER,
                         "expected %r, got %r" % (PLACEHOLDER, field["text"]))
        self.assertTrue(field["style"] & ES_READONLY,
                        "expected ES_READONLY, got style 0x%08X" % field["style"])
        self.assertEqual(field["focus"], field["field"],
                         "expected the focus in the field (%d), got %r"
                         % (field["field"], field["focus"]))

    def test_typed_keys_change_nothing(self):
        # Ctrl+V and Shift+Insert paste files, and with none on the clipboard change nothing.
        self.probe.ask("clipempty")
        program = self.start()
        program.focus_keyboard()
        program.keys("a", "B", "7", "space", "BackSpace", "Delete", "ctrl+x", "ctrl+v",
                     "shift+Insert", "F1")
        self.marker(program)
        self.assertEqual(program.text(), PLACEHOLDER,
                         "expected %r after typing, got %r" % (PLACEHOLDER, program.text()))
        self.assertTrue(program.proc.poll() is None, "expected the program to keep running")

    def test_a_screen_reader_finds_the_field_by_its_label_and_reads_the_digest(self):
        program = self.start()
        controls = self.probe.ask("geometry", program.hwnd)["children"]
        label = [c["text"] for c in controls if c["class"].lower() == "static"]
        self.assertEqual(1, len(label), "expected one label, got %r" % controls)

        def check(step, value):
            seen = self.probe.ask("accessible", program.hwnd)
            self.assertEqual((label[0], value, ROLE_SYSTEM_TEXT),
                             (seen["name"], seen["value"], seen["role"]),
                             "%s: expected the label as the name, the field's text as the value "
                             "and the text role, got %r" % (step, seen))

        check("at start", PLACEHOLDER)
        program.drop_and_settle(self.sample)
        check("after a drop", md5sum(self.sample))

    def test_tab_leaves_the_focus_in_the_field(self):
        program = self.start()
        program.focus_keyboard()
        program.keys("Tab", "Tab", "shift+Tab")
        self.marker(program)
        field = program.field()
        self.assertEqual(field["focus"], field["field"],
                         "expected the focus in the field after Tab, got %r" % field["focus"])

    def test_each_way_of_closing_ends_the_process(self):
        ways = [
            ("Enter", lambda p: (p.focus_keyboard(), p.keys("Return"))),
            ("Escape", lambda p: (p.focus_keyboard(), p.keys("Escape"))),
            ("Alt+F4", lambda p: (p.focus_keyboard(), p.keys("alt+F4"))),
            ("WM_SYSCOMMAND SC_CLOSE", lambda p: p.close_request()),
        ]
        for name, close in ways:
            with self.case(name):
                program = self.start()
                close(program)
                self.assertTrue(program.wait_exit(EXIT_TIMEOUT),
                                "expected the process to end within %d s after %s; it still runs"
                                % (EXIT_TIMEOUT, name))
                windows = [w["hwnd"] for w in self.probe.ask("list")["windows"]]
                self.assertNotIn(program.hwnd, windows, "expected the window gone after " + name)

    def test_two_instances_run_independently(self):
        first = self.start()
        second = self.start()
        self.assertNotEqual(first.pid, second.pid, "expected two processes, got one")
        got = first.drop_and_settle(self.sample)
        self.assertEqual((got.field, got.boxes), (md5sum(self.sample), []),
                         "expected the first instance to show the digest, got %r" % got)
        self.assertEqual(second.text(), PLACEHOLDER,
                         "expected the second instance untouched, got %r" % second.text())
        first.close_request()
        self.assertTrue(first.wait_exit(EXIT_TIMEOUT), "expected the first instance to end")
        got = second.drop_and_settle(self.sample)
        self.assertEqual((got.field, got.boxes), (md5sum(self.sample), []),
                         "expected the second instance to answer after the first ended, got %r"
                         % got)

    def test_screenshot(self):
        program = self.start()
        before = self.session.screenshot(os.path.join(self.artifacts, "dialog-at-start.png"))
        program.drop_and_settle(self.sample)
        after = self.session.screenshot(os.path.join(self.artifacts, "dialog-after-drop.png"))
        geometry = self.probe.ask("geometry", program.hwnd)["window"]
        crop = "%dx%d+%d+%d" % (geometry[2] - geometry[0], geometry[3] - geometry[1],
                                geometry[0], geometry[1])
        for shot in (before, after):
            spread = subprocess.run(
                ["convert", shot, "-crop", crop, "-format", "%[fx:standard_deviation]", "info:"],
                check=True, capture_output=True, text=True, timeout=30,
            ).stdout
            self.assertGreater(float(spread), 0.01,
                               "expected the dialog drawn in %s, got a flat area" % shot)
        print("screenshots: %s %s" % (before, after), file=sys.stderr)


class NoTraces(ProgramTestCase):
    """The program writes no registry key and no file of its own: the prefix is compared before and
    after a run, in a session of its own so that no other program touches it meanwhile."""

    # Wine itself keeps rewriting these, whoever runs: the registry files' header lines and the
    # time stamps after each key name.
    REG_HEADER = re.compile(r"^(;|#arch=|#time=|WINE REGISTRY)")
    KEY_STAMP = re.compile(r"^(\[.*\]) \d+$")
    # Keys that Wine rewrites at every session start or for every process: its display devices
    # (a fresh driver date each time), its network cards, the font files it picks for the running
    # program's code page, and its own settings (Software\Wine: fonts, desktop menu bookkeeping).
    # A key of the program's own would be anywhere else.
    WINE_OWN = re.compile(
        r"^\[(System\\\\CurrentControlSet\\\\(Control\\\\(Class|Video|DeviceClasses)|Enum"
        r"|Hardware Profiles\\\\Current\\\\Software\\\\Fonts)"
        r"|Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\NetworkCards"
        r"|Hardware\\\\DeviceMap|Software\\\\Wine)(\\\\|\])",
        re.IGNORECASE,
    )

    def snapshot(self, prefix):
        files, registry = {}, {}
        for folder, _, names in os.walk(prefix):
            for name in names:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, prefix)
                if os.path.islink(path):
                    files[rel] = "-> " + os.readlink(path)
                elif rel.endswith(".reg") and os.path.dirname(rel) == "":
                    registry[rel] = self.registry_lines(path)
                else:
                    with open(path, "rb") as f:
                        files[rel] = hashlib.sha1(f.read()).hexdigest()
        return files, registry

    def registry_lines(self, path):
        """The registry file as {key: set of value lines}, without Wine's time stamps."""
        keys, key = {}, None
        with open(path, encoding="utf-8", errors="surrogateescape") as f:
            for line in f:
                line = line.rstrip("\n")
                if self.REG_HEADER.match(line) or not line:
                    continue
                if line.startswith("["):
                    key = self.KEY_STAMP.sub(r"\1", line)
                    keys.setdefault(key, set())
                elif key is not None:
                    keys[key].add(line)
        return keys

    def test_no_registry_key_and_no_file_written(self):
        exe = from_env("HASHDROP_EXE")
        artifacts = from_env("HASHDROP_ARTIFACTS")
        os.makedirs(artifacts, exist_ok=True)
        state = os.path.join(artifacts, "no-traces-wine")
        shutil.rmtree(state, ignore_errors=True)
        session = Session(state)
        self.addCleanup(session.stop)
        prefix = session.env["WINEPREFIX"]
        # Ending the server writes the registry out; the program then starts a server of its own,
        # which writes it again when it ends, after the program.
        subprocess.run(["wineserver", "-k"], env=session.env, timeout=60)
        subprocess.run(["wineserver", "-w"], env=session.env, timeout=60)
        before = self.snapshot(prefix)

        sample = os.path.join(artifacts, "no-traces-sample.txt")
        with open(sample, "wb") as f:
            f.write(b"a file dropped during the no-traces run\n")
        proc = subprocess.Popen(["wine", exe], cwd=os.path.dirname(exe), env=session.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            xid = poll(lambda: session.x_windows(CAPTION), 30, "the %s window" % CAPTION)[0]
            session.drop(int(xid), [sample])
            session.xdotool("windowfocus", xid)
            poll(lambda: session.xdotool("getwindowfocus").strip() == xid, 10, "the X focus")
            session.xdotool("key", "Escape")
            proc.wait(timeout=EXIT_TIMEOUT)
        finally:
            if proc.poll() is None:
                proc.kill()
            session.close()
        subprocess.run(["wineserver", "-w"], env=session.env, timeout=60)
        after = self.snapshot(prefix)

        files_before, reg_before = before
        files_after, reg_after = after
        changed = sorted(k for k in set(files_before) | set(files_after)
                         if files_before.get(k) != files_after.get(k))
        self.assertEqual(changed, [], "expected no file written or removed in the prefix, got %r"
                         % changed)
        for name in sorted(set(reg_before) | set(reg_after)):
            old, new = reg_before.get(name, {}), reg_after.get(name, {})
            changed = sorted(k for k in set(old) | set(new)
                             if old.get(k) != new.get(k) and not self.WINE_OWN.match(k))
            self.assertEqual(changed, [], "expected no key of %s written or removed, got %r"
                             % (name, [(k, sorted(old.get(k, ())), sorted(new.get(k, ())))
                                       for k in changed]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
