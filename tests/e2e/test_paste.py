"""Pastes on the real HashDrop.exe under Wine: files put on the clipboard by the probe as Explorer's
Copy puts them there (CF_HDROP), by an X client offering text/uri-list (xclip) and by a real file
manager (pcmanfm), then real Ctrl+V and Shift+Insert key presses on the window; the field, the
boxes and the clipboard itself read back by the probe."""

import os
import shutil
import struct
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (PLACEHOLDER, TEXTS, ProgramTestCase, md5sum, poll,  # noqa: E402
                     unix_to_wine)
from test_drops import Files, bad_path, denied, not_found  # noqa: E402

UNCHANGED = object()  # the field keeps the text it had before the paste
CTRL_V, SHIFT_INSERT = "ctrl+v", "shift+Insert"
CF_HDROP = 15
X_SOURCE_TIMEOUT = 20  # for an X client's clipboard to reach the Win32 one


def uri_list(paths):
    """text/uri-list as file managers offer it: file:// URIs, percent-encoded, CRLF after each."""
    return "".join("file://%s\r\n" % urllib.parse.quote(os.path.abspath(p)) for p in paths)


def dropfiles(paths, wide=True, offset=20, terminated=True):
    """A DROPFILES block as a program writes it: the header (offset, point, flag, fWide), then the
    paths, UTF-16 or in the ANSI code page (UTF-8 under the program's manifest), each with its
    terminator, and one more terminator unless terminated is false."""
    encoding, nul = ("utf-16-le", b"\0\0") if wide else ("utf-8", b"\0")
    body = b"".join(p.encode(encoding) + nul for p in paths) + nul
    if not terminated:
        body = b"".join(p.encode(encoding) for p in paths)
    return struct.pack("<IiiII", offset, 0, 0, 0, 1 if wide else 0) + body


class PasteTestCase(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = Files(os.path.join(cls.artifacts, "paste-files-" + cls.__name__))
        cls.title = os.path.splitext(os.path.basename(cls.exe))[0]

    def setUp(self):
        # Whatever a test leaves on the clipboard, the next program to run finds none of it.
        self.addCleanup(self.probe.ask, "clipempty")

    def clipboard(self):
        return self.probe.ask("clipboard")

    def run_x_client(self, args, env=None, data=None):
        """Starts an X client, with data on its standard input, until the test ends."""
        client = subprocess.Popen(args, env={**self.session.env, **(env or {})},
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        client.stdin.write(data or b"")
        client.stdin.close()

        def end():
            client.terminate()
            try:
                client.wait(timeout=10)
            except subprocess.TimeoutExpired:
                client.kill()
                client.wait(timeout=10)

        self.addCleanup(end)

    def clipboard_with_files(self, paths, timeout):
        """The clipboard once it holds exactly these files, as a Win32 program sees them."""
        want = [unix_to_wine(p) for p in paths]
        return poll(lambda: (lambda c: c if c["files"] == want else None)(self.clipboard()),
                    timeout, "the files %r on the clipboard" % want, 0.1)

    def paste(self, program, case, key, expected, texts, before_field, icon="stop"):
        """Presses key on the program and checks what it did: the field, the boxes (with icon),
        and the clipboard, unchanged afterwards and neither held open nor changed while a box is
        up."""
        before = self.clipboard()
        during = []
        got = program.paste_and_settle(
            key, while_box=lambda boxes: during.append(self.clipboard()))
        want = before_field if expected is UNCHANGED else expected
        self.assertEqual(want, got.field, "%s: expected field %r, got %r" % (case, want, got.field))
        self.check_boxes(program, case, got.boxes, self.title, texts, icon)
        after = self.clipboard()
        self.assertEqual(before, after, "%s: expected the clipboard unchanged, got %r after %r"
                         % (case, after, before))
        for seen in during:
            self.assertEqual(before, seen, "%s: expected the clipboard closed and unchanged while "
                             "the box is up, got %r" % (case, seen))
        if texts:
            self.assertEqual(1, len(during), "%s: expected the clipboard read while the box is "
                             "up, got %r" % (case, during))
        return got.field

    def files_on_clipboard(self, *paths):
        return lambda: self.probe.ask("clipfiles", "\t".join(unix_to_wine(p) for p in paths))

    def text_on_clipboard(self, value):
        return lambda: self.probe.ask("cliptext", value)

    def nothing_on_clipboard(self):
        self.probe.ask("clipempty")

    def run_pastes(self, program, cases):
        """Each case: (name, what goes on the clipboard, key, expected field or UNCHANGED,
        expected box texts)."""
        field = program.text()
        for name, put, key, expected, texts in cases:
            with self.case(name):
                put()
                field = self.paste(program, name, key, expected, texts, field)


class Pastes(PasteTestCase):
    """What goes on the clipboard, pasted with Ctrl+V or Shift+Insert: a test method for each
    behaviour, each a table of named cases run in order on one program."""

    def between_digests(self, cases, what):
        """Cases on the class's program, between a pasted file that gives a digest (so that the
        kept field shows) and one after them that gives a digest again."""
        before = self.files.file("before %s.txt" % what, b"before %s\n" % what.encode())
        after = self.files.file("after %s.txt" % what, b"after %s\n" % what.encode())
        return ([("the paste of a file before " + what, self.files_on_clipboard(before), CTRL_V,
                  md5sum(before), [])]
                + cases + [("the paste of a file after " + what, self.files_on_clipboard(after),
                            SHIFT_INSERT, md5sum(after), [])])

    def test_the_paste_of_a_file_shows_its_md5(self):
        f = self.files
        abc = f.file("pasted abc.txt", b"abc")
        k1025 = f.file("1025.bin", bytes(range(256)) * 4 + b"!")
        foreign = f.file("café 100%1 日本語.txt", b"foreign\n")
        empty = f.file("empty.bin", b"")
        self.run_pastes(self.class_program(), [
            ("the paste of a file with Ctrl+V", self.files_on_clipboard(abc), CTRL_V, md5sum(abc),
             []),
            ("the paste of a file with Shift+Insert", self.files_on_clipboard(k1025),
             SHIFT_INSERT, md5sum(k1025), []),
            ("the paste of a file named outside ASCII with %1", self.files_on_clipboard(foreign),
             CTRL_V, md5sum(foreign), []),
            ("the paste of an empty file", self.files_on_clipboard(empty), SHIFT_INSERT,
             md5sum(empty), []),
        ])

    def test_the_paste_of_several_files_the_first_counts(self):
        f = self.files
        one = f.file("first of several.txt", b"a")
        abc = f.file("second of several.txt", b"abc")
        empty = f.file("third of several.bin", b"")
        folder = f.folder("a folder among several")
        self.run_pastes(self.class_program(), self.between_digests([
            ("the paste of several files: only the first counts",
             self.files_on_clipboard(one, abc, empty), CTRL_V, md5sum(one), []),
            ("the paste of several files: a folder first shows its box",
             self.files_on_clipboard(folder, abc), CTRL_V, UNCHANGED, [denied(folder)]),
        ], "several files"))

    def test_the_paste_of_a_folder_shows_access_denied(self):
        folder = self.files.folder("a folder")
        self.run_pastes(self.class_program(), self.between_digests([
            ("the paste of a folder", self.files_on_clipboard(folder), SHIFT_INSERT, UNCHANGED,
             [denied(folder)]),
        ], "a folder"))

    def test_the_paste_of_a_path_that_names_no_file_shows_not_found(self):
        missing = self.files.missing("gone.txt")
        self.run_pastes(self.class_program(), self.between_digests([
            ("the paste of a path that names no file", self.files_on_clipboard(missing), CTRL_V,
             UNCHANGED, [not_found(missing)]),
        ], "a missing file"))
        self.assertFalse(os.path.exists(missing), "expected no file created at %s" % missing)

    def test_the_paste_of_a_path_of_260_bytes_shows_an_invalid_path(self):
        long_bad = self.files.with_length(260, "long-bad-")
        self.run_pastes(self.class_program(), self.between_digests([
            ("the paste of a path of 260 bytes", self.files_on_clipboard(long_bad), SHIFT_INSERT,
             UNCHANGED, [bad_path(long_bad)]),
        ], "a long path"))



class PastesOnAFreshProgram(PasteTestCase):
    """Pastes on a program of their own: a key press reaches only the active window, which stays
    with the class's program in Pastes, and ending a program started beside it leaves none."""

    def test_the_paste_of_a_text_or_of_nothing_changes_nothing(self):
        named = self.files.file("named in a text.txt", b"a text on the clipboard names this file\n")
        abc = self.files.file("abc.txt", b"abc")
        text = self.text_on_clipboard(unix_to_wine(named))
        program = self.start()
        field = program.text()
        self.assertEqual(PLACEHOLDER, field, "expected %r at start, got %r" % (PLACEHOLDER, field))
        self.run_pastes(program, [
            ("the paste of a text naming a file", text, CTRL_V, PLACEHOLDER, []),
            ("the paste of an empty clipboard", self.nothing_on_clipboard, SHIFT_INSERT,
             PLACEHOLDER, []),
            ("the paste of a file between texts", self.files_on_clipboard(abc), CTRL_V, md5sum(abc),
             []),
            ("the paste of a text after a digest", text, SHIFT_INSERT, UNCHANGED, []),
            ("the paste of an empty clipboard after a digest", self.nothing_on_clipboard, CTRL_V,
             UNCHANGED, []),
        ])

    def test_a_clipboard_held_open_by_another_program(self):
        abc = self.files.file("held clipboard.txt", b"abc")
        self.probe.ask("clipfiles", unix_to_wine(abc))
        program = self.start()
        self.probe.ask("cliphold")
        try:
            got = program.paste_and_settle(CTRL_V)
        finally:
            self.probe.ask("cliprelease")
        self.assertEqual((PLACEHOLDER, []), (got.field, got.boxes),
                         "expected nothing changed and no box while the clipboard is held, got %r"
                         % got)
        got = program.paste_and_settle(CTRL_V)
        self.assertEqual((md5sum(abc), []), (got.field, got.boxes),
                         "expected the digest once the clipboard is free, got %r" % got)

    def test_the_digest_is_still_copied_from_the_field(self):
        abc = self.files.file("copied digest.txt", b"abc")
        self.probe.ask("clipfiles", unix_to_wine(abc))
        program = self.start()
        digest = md5sum(abc)
        self.assertEqual(digest, program.paste_and_settle(CTRL_V).field)
        program.focus_keyboard()
        program.keys("Home", "shift+End", "ctrl+c")
        copied = poll(lambda: (lambda c: c if c["text"] == digest else None)(self.clipboard()), 10,
                      "the digest copied from the field")
        self.assertNotIn(CF_HDROP, copied["formats"],
                         "expected the copy to replace the files, got formats %r"
                         % copied["formats"])
        # The digest is text, not a file: pasted back, it is compared with the field's, which
        # stays.
        matches = "%s\n\n%s" % (TEXTS["IDS_DIGEST_MATCHES"], digest)
        self.assertEqual(digest, self.paste(program, "the digest pasted back", CTRL_V, UNCHANGED,
                                            [matches], digest, "information"))


class PasteFromXClients(PasteTestCase):
    """X clients put files on the X clipboard as text/uri-list; Wine offers them as CF_HDROP."""

    def test_a_uri_list_from_an_x_client(self):
        first = self.files.file("from xclip 100%1 é #1.txt", b"offered by an X client\n")
        second = self.files.file("from xclip, second.txt", b"second\n")
        # -quiet keeps xclip in the foreground, serving the selection until it is ended.
        self.run_x_client(
            ["xclip", "-quiet", "-selection", "clipboard", "-t", "text/uri-list", "-i"],
            data=uri_list([first, second]).encode())
        self.clipboard_with_files([first, second], X_SOURCE_TIMEOUT)
        program = self.start()
        self.paste(program, "text/uri-list from xclip", CTRL_V, md5sum(first), [], PLACEHOLDER)

    def test_a_file_copied_in_pcmanfm(self):
        root = os.path.join(self.artifacts, "pcmanfm")
        shutil.rmtree(root, ignore_errors=True)
        home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        folder = os.path.join(root, "pcmanfm copy source")
        for path in (home, folder):
            os.makedirs(path)
        os.makedirs(runtime, mode=0o700)
        copied = os.path.join(folder, "copied in pcmanfm é 100%.txt")
        with open(copied, "wb") as f:
            f.write(b"copied in a file manager\n")

        # Everything the file manager keeps goes to the scratch folder; no session bus is
        # reached (it works without one).
        env = {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
               "XDG_CACHE_HOME": os.path.join(home, ".cache"),
               "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
               "XDG_RUNTIME_DIR": runtime, "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent"}
        self.run_x_client(["pcmanfm", folder], env)
        name = os.path.basename(folder)
        xid = poll(lambda: self.session.x_windows(name), 30, "pcmanfm's window on %s" % name,
                   0.2)[0]
        self.session.xdotool("windowfocus", xid)
        poll(lambda: self.session.xdotool("getwindowfocus").strip() == xid, 10,
             "the X focus on pcmanfm")
        # The folder holds one file: select all, copy.
        self.session.xdotool("key", "--delay", "50", "ctrl+a", "ctrl+c")
        self.clipboard_with_files([copied], X_SOURCE_TIMEOUT)

        program = self.start()
        self.paste(program, "a file copied in pcmanfm", CTRL_V, md5sum(copied), [], PLACEHOLDER)


class PasteUntrustedBlocks(PasteTestCase):
    """Blocks that another program put on the clipboard as files, malformed or in older forms:
    read from HashDrop's own copy, checked before anything follows them."""

    def clipboard(self):
        # The block as bytes: the probe must not follow a malformed block itself.
        return self.probe.ask("clipboard", "raw")

    def put_block(self, block):
        self.probe.ask("clipblock", "files", block.hex())

    def test_malformed_blocks_change_nothing_and_let_the_clipboard_go(self):
        f = self.files
        first = f.file("before the malformed blocks.txt", b"first\n")
        good = f.file("after a malformed block.txt", b"pasted after a malformed block\n")
        # A real file named by a list without its terminator, so that a read past the block
        # would show its digest or a box.
        named = f.file("A" * 40, b"named by the bytes past the block\n")
        good_list = dropfiles([unix_to_wine(good)])
        cases = [
            ("an offset past the block", dropfiles([unix_to_wine(good)], offset=0x7FFFFF00)),
            ("an offset just past the block",
             dropfiles([unix_to_wine(good)], offset=len(good_list))),
            ("a wide list without a terminator",
             dropfiles([unix_to_wine(named)], terminated=False)),
            ("an ANSI list without a terminator",
             dropfiles([unix_to_wine(named)], wide=False, terminated=False)),
            ("a block shorter than a DROPFILES", good_list[:12]),
        ]
        program = self.start()
        field = PLACEHOLDER
        for name, block in cases:
            with self.case(name):
                # Each case from the same field, whatever the one before left.
                self.put_block(dropfiles([unix_to_wine(first)]))
                field = self.paste(program, "%s: a well-formed list first" % name, CTRL_V,
                                   md5sum(first), [], field)
                self.put_block(block)
                self.paste(program, name, CTRL_V, UNCHANGED, [], field)
                self.assertTrue(self.probe.ask("alive", program.pid)["alive"],
                                "%s: expected HashDrop still running" % name)
                state = self.clipboard()
                self.assertEqual(0, state["open_window"], "%s: expected the clipboard closed, "
                                 "got it held open by %r" % (name, state["open_window"]))
                # Another program can set the clipboard again, and its good list pastes.
                self.probe.ask("clipfiles", unix_to_wine(good))
                field = program.paste_and_settle(SHIFT_INSERT).field
                self.assertEqual(md5sum(good), field,
                                 "%s: expected a good list to paste afterwards" % name)

    def test_an_ansi_list_gives_the_files_digest(self):
        ansi = self.files.file("an ANSI list, café.txt", b"listed by an older program\n")
        other = self.files.file("the second of an ANSI list.txt", b"second\n")
        self.put_block(dropfiles([unix_to_wine(ansi), unix_to_wine(other)], wide=False))
        program = self.start()
        self.paste(program, "an ANSI list", CTRL_V, md5sum(ansi), [], PLACEHOLDER)

    def test_a_long_path_is_read_whole_and_its_box_names_its_end(self):
        last = "the long path's own name.txt"
        parts = [unix_to_wine(self.files.root)] + ["d%02d" % i + "x" * 196 for i in range(11)]
        path = "\\".join(parts + [last])
        self.assertGreater(len(path), 2047)
        self.put_block(dropfiles([path]))
        program = self.start()
        got = program.paste_and_settle(CTRL_V)
        self.assertEqual(PLACEHOLDER, got.field)
        self.assertEqual(1, len(got.boxes), "expected one box, got %r" % got)
        text = got.boxes[0]["text"]
        ending = "\\%s contains an invalid path." % last
        self.assertTrue(text.startswith(path[:20]) and text.endswith(ending) and "..." in text,
                        "expected the path's start, ... and its own name %r, got %r"
                        % (ending, text))


if __name__ == "__main__":
    unittest.main(verbosity=2)
