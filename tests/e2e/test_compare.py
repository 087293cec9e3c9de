"""Digests pasted as text on the real HashDrop.exe under Wine: text put on the X clipboard by
xclip (UTF8_STRING, which Wine offers as CF_UNICODETEXT), then real Ctrl+V and Shift+Insert key
presses; each result box read back by the probe, the field unchanged, and the clipboard's text
unchanged as X clients read it (xclip -o). Two files compared through the field's own copy."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PLACEHOLDER, RESOURCE, Timeout, md5sum, poll  # noqa: E402
from test_paste import (CTRL_V, SHIFT_INSERT, UNCHANGED, X_SOURCE_TIMEOUT,  # noqa: E402
                        PasteTestCase)

MATCHES = RESOURCE["DIGEST_MATCHES_TEXT"]
DIFFERS = RESOURCE["DIGEST_DIFFERS_TEXT"]
NO_FILE_YET = RESOURCE["DIGEST_NO_FILE_YET_TEXT"]
INFORMATION, WARNING = "information", "exclamation"

# md5sum's digests of the contents below, and a SHA-256 (no MD5).
ABC_MD5 = "900150983cd24fb0d6963f7d28e17f72"  # b"abc"
EMPTY_MD5 = "d41d8cd98f00b204e9800998ecf8427e"
A_MD5 = "0cc175b9c0f1b6a831c399e269772661"  # b"a"
EMPTY_SHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"


def shown(lower_hex):
    """A digest as the field shows it."""
    return "0x" + lower_hex.upper()


def matches(line):
    return "%s\n\n%s" % (MATCHES, line)


def differs(field, copied):
    return "%s\n\n%s\n%s\n%s\n%s" % (DIFFERS, RESOURCE["DIGEST_FILE_LABEL_TEXT"], field,
                                     RESOURCE["DIGEST_COPIED_LABEL_TEXT"], copied)


def matches_none(count):
    return RESOURCE["DIGEST_MATCHES_NONE_TEXT"].replace("%1", str(count))


def not_md5(digits):
    return RESOURCE["DIGEST_NOT_MD5_TEXT"].replace("%1", str(digits))


def spaced(lower_hex, separator=" "):
    """The digest as certutil prints it on Windows 7: pairs separated by single spaces."""
    return separator.join(lower_hex[i:i + 2] for i in range(0, len(lower_hex), 2))


class CompareTestCase(PasteTestCase):
    def put_text(self, text):
        """Puts text on the X clipboard from xclip, until the test ends, and waits until Win32
        programs see it (Wine may end its lines with CR LF)."""
        self.run_x_client(["xclip", "-quiet", "-selection", "clipboard", "-t", "UTF8_STRING",
                           "-i"], data=text.encode())
        want = text.replace("\r\n", "\n")
        seen = []

        def arrived():
            seen[:] = [(self.clipboard()["text"] or "").replace("\r\n", "\n")]
            return seen[0] == want

        try:
            poll(arrived, X_SOURCE_TIMEOUT,
                 "the text %r (%d characters) on the Win32 clipboard" % (text[:80], len(want)),
                 0.1)
        except Timeout as timeout:
            raise Timeout("%s; last seen %r (%d characters)"
                          % (timeout, seen[0][:80], len(seen[0]))) from None

    def x_clipboard(self):
        """The clipboard's text as X clients read it."""
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.session.env,
                              check=True, capture_output=True, timeout=10).stdout.decode()

    def compare(self, program, case, text, texts, icon, field, key=CTRL_V):
        """Puts text on the clipboard, pastes it, and checks the box, the field (unchanged) and
        the clipboard's text (unchanged)."""
        self.put_text(text)
        self.paste(program, case, key, UNCHANGED, texts, field, icon)
        self.assertEqual(text, self.x_clipboard(),
                         "%s: expected the X clipboard's text unchanged" % case)


class CompareTable(CompareTestCase):
    def test_compare_table(self):
        abc = self.files.file("compare abc.txt", b"abc")
        program = self.start()
        field = PLACEHOLDER
        # name, text on the clipboard, expected boxes, their icon, key; in order.
        before_a_file = [
            ("a digest before any file", "MD5: %s  abc.txt\n" % ABC_MD5, [NO_FILE_YET],
             INFORMATION, CTRL_V),
            ("a SHA-256 before any file", EMPTY_SHA256, [not_md5(64)], INFORMATION, SHIFT_INSERT),
            ("text without a digest before any file", "no digest here", [], None, CTRL_V),
        ]
        many = "".join("%032x  file%05d.bin\n" % (n * 7919, n) for n in range(1, 500))
        long_line = "x" * 300 + " " + ABC_MD5 + " " + "y" * 300
        cut = (200 - 32) // 2
        after_a_file = [
            ("the digest alone", ABC_MD5, [matches(ABC_MD5)], INFORMATION, CTRL_V),
            ("the digest in a list, upper case, 0x",
             "%s  empty.bin\r\n  MD5 checksum = 0X%s  (abc.txt, 3 bytes)\t\r\n%s  a.txt\r\n"
             % (EMPTY_MD5, ABC_MD5.upper(), A_MD5),
             [matches("MD5 checksum = 0X%s  (abc.txt, 3 bytes)" % ABC_MD5.upper())], INFORMATION,
             SHIFT_INSERT),
            ("certutil's spaced pairs",
             "MD5 hash of file abc.txt:\n%s\nCertUtil: -hashfile command completed successfully.\n"
             % spaced(ABC_MD5), [matches(spaced(ABC_MD5))], INFORMATION, CTRL_V),
            ("a long line", long_line,
             [matches("..." + long_line[301 - cut:301 - cut + 200] + "...")], INFORMATION,
             CTRL_V),
            ("another digest, twice", "MD5 (abc.txt) = %s\n%s\n" % (A_MD5, spaced(A_MD5, ":")),
             [differs(shown(ABC_MD5), shown(A_MD5))], WARNING, CTRL_V),
            ("several others", "%s  a.txt\n%s  empty.txt\n%s  a-copy.txt\n"
             % (A_MD5, EMPTY_MD5, A_MD5), [matches_none(2)], WARNING, CTRL_V),
            ("a SHA-256 and a SHA-1",
             "SHA256: %s\nSHA1: da39a3ee5e6b4b0d3255bfef95601890afd80709" % EMPTY_SHA256,
             [not_md5(64)], INFORMATION, SHIFT_INSERT),
            ("the first half of a SHA-256 glued to letters",
             "abc" + EMPTY_SHA256[:32] + " " + ABC_MD5 + "g", [], None, CTRL_V),
            ("text without a digest", "Checksums are on the download page.", [], None, CTRL_V),
            ("a list of 500, the file's last", many + "%s  abc.txt\n" % ABC_MD5,
             [matches("%s  abc.txt" % ABC_MD5)], INFORMATION, CTRL_V),
        ]
        for name, text, texts, icon, key in before_a_file:
            with self.subTest(case=name):
                self.compare(program, name, text, texts, icon, field, key)
        field = program.drop_and_settle(abc).field
        self.assertEqual(md5sum(abc), field)
        for name, text, texts, icon, key in after_a_file:
            with self.subTest(case=name):
                self.compare(program, name, text, texts, icon, field, key)


class CompareCarelessBlocks(CompareTestCase):
    """Text blocks as a careless program may leave them on the clipboard: only their whole UTF-16
    units count, up to the first NUL. (A block without any terminator cannot be had here: Wine
    writes a NUL over its last unit before handing it on.)"""

    def test_blocks_without_a_terminator_or_of_an_odd_size(self):
        abc = self.files.file("careless abc.txt", b"abc")
        program = self.start()
        digest = program.drop_and_settle(abc).field

        def units(text):
            return text.encode("utf-16-le").hex()

        cases = [
            ("an odd size", units(ABC_MD5) + "41", [matches(ABC_MD5)]),
            ("an odd size, the last unit cut", units(ABC_MD5[:-1]) + "32", []),
            ("a digest after the first NUL", units("text") + "0000" + units(ABC_MD5), []),
        ]
        for name, block, texts in cases:
            with self.subTest(case=name):
                self.probe.ask("clipblock", "text", block)
                got = program.paste_and_settle(CTRL_V)
                self.assertEqual(digest, got.field, "%s: expected the field unchanged" % name)
                self.check_boxes(program, name, got.boxes, self.title, texts, INFORMATION)


class CompareTwoFiles(CompareTestCase):
    def test_two_files_through_the_fields_copy(self):
        first = self.files.file("first of two.txt", b"abc")
        second = self.files.file("second of two.txt", b"a")
        same = self.files.file("same as the first.txt", b"abc")
        program = self.start()
        digest = program.drop_and_settle(first).field
        self.assertEqual(md5sum(first), digest)
        # As a user copies it: a double-click selects the digest, Ctrl+C copies it.
        program.focus_keyboard()
        program.double_click_field()
        program.keys("ctrl+c")
        poll(lambda: self.clipboard()["text"] == digest, 10, "the field's digest copied")
        other = program.drop_and_settle(second).field
        self.assertEqual(md5sum(second), other)
        self.paste(program, "a second file, another digest", CTRL_V, UNCHANGED,
                   [differs(other, digest)], other, WARNING)
        self.assertEqual(md5sum(same), program.drop_and_settle(same).field)
        self.paste(program, "a copy of the first file", CTRL_V, UNCHANGED, [matches(digest)],
                   digest, INFORMATION)


if __name__ == "__main__":
    unittest.main(verbosity=2)
