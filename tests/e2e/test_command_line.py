"""The real HashDrop.exe started with files on its command line, as Windows starts it for a file
dropped on its icon or sent from Explorer's "Send to" menu: the first path is hashed as a drop of
it would be, once the dialog is shown; a path that cannot be read gets a drop's box over the
dialog. Started without a path, the program is as it always was."""

import os
import subprocess
import sys
import threading
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from harness import PLACEHOLDER, ProgramTestCase, md5sum, poll, unix_to_wine  # noqa: E402
from test_code_page import StrippedCopies, invalid_path  # noqa: E402
from test_drops import Files, denied, not_found  # noqa: E402

TITLE = "HashDrop"  # the boxes' title: the program's file name


class StartWithFiles(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = Files(os.path.join(cls.artifacts, "command-line-files"))

    def check_start(self, case, args, field, texts, cwd=None):
        """Starts the program with args, and checks the field and the boxes that it shows; after
        OK on every box the dialog is still there, showing the same field."""
        program = self.start(args=args, cwd=cwd)
        program.settle()
        got = program.outcome()
        self.assertEqual(field, got.field, "%s: expected the field %r, got %r" % (case, field, got))
        self.check_boxes(program, case, got.boxes, TITLE, texts)
        self.assertIsNone(program.proc.poll(), "%s: the program ended after the box" % case)
        listed = [w["hwnd"] for w in self.probe.ask("list")["windows"]]
        self.assertIn(program.hwnd, listed, "%s: the dialog is gone after the box" % case)
        self.assertEqual(field, program.text(), "%s: the field after the box" % case)
        program.kill()

    def test_a_program_started_with_files_shows_the_first_files_md5_or_its_box(self):
        f = self.files
        text = f.file("some text.txt", b"the file that was dropped on the icon\n")
        second = f.file("second.txt", b"a second file, sent along and ignored\n")
        cyrillic = f.file("\u0444\u0430\u0439\u043b.txt", b"a Cyrillic name\n")
        astral = f.file("\U0001d11e clef \U0001f600.txt", b"a name outside the BMP\n")
        dash = f.file("-x", b"a name like an option\n")
        relative = f.file(os.path.join("sub", "relative.txt"), b"named from the current folder\n")
        folder = f.folder("a folder")
        missing = os.path.join(f.root, "gone.txt")
        wine = unix_to_wine

        cases = [
            ("started with no argument", [], None, PLACEHOLDER, []),
            ("started with an empty argument", [""], None, PLACEHOLDER, []),
            ("started with a file", [wine(text)], None, md5sum(text), []),
            ("started with empty arguments before a file", ["", "", wine(text)], None,
             md5sum(text), []),
            ("started with a Cyrillic name", [wine(cyrillic)], None, md5sum(cyrillic), []),
            ("started with a name outside the BMP", [wine(astral)], None, md5sum(astral), []),
            ("started with several files: the first", [wine(second), wine(text)], None,
             md5sum(second), []),
            ("started with a relative path", [os.path.join("sub", "relative.txt")], f.root,
             md5sum(relative), []),
            ("started with a name like an option", ["-x"], f.root, md5sum(dash), []),
            ("started with a folder", [wine(folder)], None, PLACEHOLDER, [denied(folder)]),
            ("started with a missing file", [wine(missing)], None, PLACEHOLDER,
             [not_found(missing)]),
            ("started with a folder first, a file second", [wine(folder), wine(text)], None,
             PLACEHOLDER, [denied(folder)]),
        ]
        for case, args, cwd, field, texts in cases:
            with self.case(case):
                self.check_start(case, args, field, texts, cwd)
        self.assertFalse(os.path.exists(missing), "a missing file must not be created")

    def test_the_dialog_shows_while_a_slow_file_is_read(self):
        # A FIFO that a writer feeds a chunk at a time: the program's read waits for the writer,
        # which sends the last chunk only once the test has seen the dialog on the screen.
        fifo = os.path.join(self.files.root, "slow.fifo")
        os.mkfifo(fifo)
        # Opened for reading and writing, so that the program's open does not wait for a writer;
        # the end comes when this descriptor closes.
        writer = os.open(fifo, os.O_RDWR)
        chunks = [bytes([i]) * 1024 for i in range(3)]
        seen = threading.Event()

        def feed():
            try:
                for chunk in chunks[:2]:
                    os.write(writer, chunk)
                seen.wait(60)
                os.write(writer, chunks[2])
            finally:
                os.close(writer)

        feeder = threading.Thread(target=feed)
        feeder.start()
        try:
            program = self.start(args=[unix_to_wine(fifo)])
            # The program is inside its read: the window is listed as visible without a message
            # to its thread, and X shows it mapped and painted.
            poll(lambda: "IsViewable" in self.x_window_info(program.xid), 10,
                 "the dialog mapped on the display while the file is read")
            self.assertIsNone(program.proc.poll())
            shot = os.path.join(self.artifacts, "command-line-reading.png")
            subprocess.run(["import", "-window", str(program.xid), shot], env=self.session.env,
                           check=True, timeout=30)
            colours = subprocess.run(["identify", "-format", "%k", shot], check=True,
                                     capture_output=True, text=True, timeout=30).stdout
            self.assertGreater(int(colours), 2, "expected a painted dialog (label and field), got "
                               "%s colours in %s" % (colours, shot))
        finally:
            seen.set()
            feeder.join(60)
        program.settle()
        got = program.outcome()
        expected = md5sum_of(b"".join(chunks))
        self.assertEqual(expected, got.field, repr(got))
        self.assertEqual([], got.boxes)

    def x_window_info(self, xid):
        return subprocess.run(["xwininfo", "-id", str(xid)], env=self.session.env,
                              capture_output=True, text=True, timeout=10).stdout


def md5sum_of(data):
    done = subprocess.run(["md5sum"], input=data, check=True, capture_output=True)
    return "0x" + done.stdout.split()[0].decode().upper()


class StartWithFilesWithoutUtf8(StrippedCopies):
    """A copy as Windows before 10 version 1903 runs it (code page 1252): a name that the code
    page holds is hashed, one that it cannot hold gets a drop's invalid-path box."""

    def test_names_in_and_outside_the_code_page(self):
        files = Files(os.path.join(self.artifacts, "command-line-code-page-files"))
        acute = files.file("\u00e9t\u00e9.txt", b"a name that 1252 holds\n")
        cyrillic = files.file("\u0416\u0443\u043a.txt", b"a name that 1252 cannot hold\n")
        copy = self.stripped_copy(self.exe, "HashDrop.exe")
        cases = [
            ("a name in the code page", acute, md5sum(acute), []),
            ("a name outside it", cyrillic, PLACEHOLDER,
             [invalid_path(unix_to_wine(os.path.join(files.root, "???.txt")))]),
        ]
        for case, path, field, texts in cases:
            with self.case(case):
                program = self.start(copy, args=[unix_to_wine(path)])
                program.settle()
                got = program.outcome()
                self.assertEqual(field, got.field, "%s: %r" % (case, got))
                self.check_boxes(program, case, got.boxes, TITLE, texts)
                program.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
