"""Digests pasted as text on the real HashDrop.exe under Wine: text put on the X clipboard by
xclip (UTF8_STRING, which Wine offers as CF_UNICODETEXT), then real Ctrl+V and Shift+Insert key
presses; each result box read back by the probe, the field unchanged, and the clipboard's text
unchanged as X clients read it (xclip -o). Two files compared through the field's own copy. SHA-1
to SHA-512 digests (sha1sum's to sha512sum's) of a real file, which is read again on the paste."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PLACEHOLDER, TEXTS, Timeout, md5sum, poll  # noqa: E402
from test_drops import not_found  # noqa: E402
from test_paste import (CTRL_V, SHIFT_INSERT, UNCHANGED, X_SOURCE_TIMEOUT,  # noqa: E402
                        PasteTestCase)

MATCHES = TEXTS["IDS_DIGEST_MATCHES"]
DIFFERS = TEXTS["IDS_DIGEST_DIFFERS"]
NO_FILE_YET = TEXTS["IDS_DIGEST_NO_FILE_YET"]
INFORMATION, WARNING = "information", "exclamation"

# md5sum's digests of the contents below, and a SHA-256 (no MD5).
ABC_MD5 = "900150983cd24fb0d6963f7d28e17f72"  # b"abc"
EMPTY_MD5 = "d41d8cd98f00b204e9800998ecf8427e"
A_MD5 = "0cc175b9c0f1b6a831c399e269772661"  # b"a"
EMPTY_SHA256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
EMPTY_SHA224 = "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"


def shown(lower_hex):
    """A digest as the field shows it."""
    return "0x" + lower_hex.upper()


def matches(line):
    return "%s\n\n%s" % (MATCHES, line)


def differs(field, copied):
    return "%s\n\n%s\n%s\n%s\n%s" % (DIFFERS, TEXTS["IDS_DIGEST_FILE_LABEL"], field,
                                     TEXTS["IDS_DIGEST_COPIED_LABEL"], copied)


def matches_none(count):
    return TEXTS["IDS_DIGEST_MATCHES_NONE"].replace("%1", str(count))


def peer_digest(tool, path):
    """The digest that sha1sum, sha256sum, ... (a command, or its argument list) gives the
    file."""
    argv = tool if isinstance(tool, list) else [tool]
    return subprocess.run(argv + [path], check=True, capture_output=True,
                          timeout=60).stdout.decode().split()[0]


# Each algorithm's reference program: the oracles, independent of the program by their nature.
REFERENCES = {
    "SHA-1": ["sha1sum"], "SHA-224": ["sha224sum"], "SHA-256": ["sha256sum"],
    "SHA-384": ["sha384sum"], "SHA-512": ["sha512sum"],
    "SHA-512/224": ["openssl", "dgst", "-r", "-sha512-224"],
    "SHA-512/256": ["openssl", "dgst", "-r", "-sha512-256"],
    "SHA3-224": ["openssl", "dgst", "-r", "-sha3-224"],
    "SHA3-256": ["openssl", "dgst", "-r", "-sha3-256"],
    "SHA3-384": ["openssl", "dgst", "-r", "-sha3-384"],
    "SHA3-512": ["openssl", "dgst", "-r", "-sha3-512"],
    "BLAKE2b-160": ["b2sum", "-l", "160"], "BLAKE2b-224": ["b2sum", "-l", "224"],
    "BLAKE2b-256": ["b2sum", "-l", "256"], "BLAKE2b-384": ["b2sum", "-l", "384"],
    "BLAKE2b-512": ["b2sum"], "BLAKE2s-256": ["openssl", "dgst", "-r", "-blake2s256"],
    "BLAKE3": ["b3sum", "--no-names"], "RIPEMD-160": ["openssl", "dgst", "-r", "-ripemd160"],
}
# What a digest of each length is compared with when no name gives its algorithm, in the order a
# box names them. Written here, not read from filedigest/digest_algorithms.cpp: it is the promise
# under test, and read from the code's table it would follow any row dropped from it.
UNNAMED = {
    40: ["SHA-1", "BLAKE2b-160", "RIPEMD-160"],
    56: ["SHA-224", "SHA-512/224", "SHA3-224", "BLAKE2b-224"],
    64: ["SHA-256", "SHA-512/256", "SHA3-256", "BLAKE2b-256", "BLAKE2s-256", "BLAKE3"],
    96: ["SHA-384", "SHA3-384", "BLAKE2b-384"],
    128: ["SHA-512", "SHA3-512", "BLAKE2b-512"],
}


def names(algorithms):
    """Algorithms as a box names them: " / " between them."""
    return " / ".join(algorithms)


def digest_lines(lower_hex):
    """A longer digest as its boxes show it: 64 digits a line."""
    return "\n".join(lower_hex[i:i + 64] for i in range(0, len(lower_hex), 64))


def broken(line, run):
    """The line as a box shows it: the digest's unbroken run of digits (after any 0x) broken
    after every 64."""
    head = run[:2] if run[:2].lower() == "0x" else ""
    digits = run[len(head):]
    return line.replace(run, head + digest_lines(digits), 1)


def colon_lines(pairs):
    """Colon pairs as a box shows them: 32 pairs a line, each line's last colon before its end."""
    return "\n".join(pairs[i:i + 96] for i in range(0, len(pairs), 96))


def algorithm_matches(name, line):
    return "%s\n\n%s" % (TEXTS["IDS_DIGEST_ALGORITHM_MATCHES"].replace("%1", name), line)


def algorithm_differs(name, file_hex, copied_hex):
    return "%s\n\n%s\n%s\n%s\n%s" % (
        TEXTS["IDS_DIGEST_ALGORITHM_DIFFERS"].replace("%1", name),
        TEXTS["IDS_DIGEST_FILE_LABEL"], digest_lines(file_hex),
        TEXTS["IDS_DIGEST_COPIED_LABEL"], digest_lines(copied_hex))


def algorithms_differ(path, algorithms, copied_hex):
    """The box of a digest that none of several algorithms gives the file: the file's digest by
    each under its name."""
    file_lines = "\n".join("%s:\n%s" % (name, digest_lines(peer_digest(REFERENCES[name], path)))
                           for name in algorithms)
    return "%s\n\n%s\n%s\n%s\n%s" % (
        TEXTS["IDS_DIGEST_ALGORITHM_DIFFERS"].replace("%1", names(algorithms)),
        TEXTS["IDS_DIGEST_FILE_LABEL"], file_lines,
        TEXTS["IDS_DIGEST_COPIED_LABEL"], digest_lines(copied_hex))


def algorithm_matches_none(name, count):
    return TEXTS["IDS_DIGEST_ALGORITHM_MATCHES_NONE"].replace("%1", name).replace(
        "%2", str(count))


def not_checked(name):
    return TEXTS["IDS_DIGEST_NOT_CHECKED"].replace("%1", name)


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
    def test_the_paste_of_a_text_with_a_digest_is_compared_with_the_files_md5(self):
        abc = self.files.file("compare abc.txt", b"abc")
        program = self.start()
        field = PLACEHOLDER
        # name, text on the clipboard, expected boxes, their icon, key; in order.
        before_a_file = [
            ("a digest before any file", "MD5: %s  abc.txt\n" % ABC_MD5, [NO_FILE_YET],
             INFORMATION, CTRL_V),
            ("a SHA-256 before any file", EMPTY_SHA256, [NO_FILE_YET], INFORMATION, SHIFT_INSERT),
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
            ("a SHA-256 and a SHA-1, neither the file's",
             "SHA256: %s\nSHA1: da39a3ee5e6b4b0d3255bfef95601890afd80709" % EMPTY_SHA256,
             [algorithm_matches_none("SHA-1 / SHA-256", 2)], WARNING, SHIFT_INSERT),
            ("a SHA-224 named", "SHA-224: " + EMPTY_SHA224,
             [algorithm_differs("SHA-224", peer_digest("sha224sum", abc), EMPTY_SHA224)], WARNING,
             CTRL_V),
            ("a digest named as GOST", "GOST: " + EMPTY_SHA256, [not_checked("GOST")],
             INFORMATION, CTRL_V),
            ("the first half of a SHA-256 glued to letters",
             "abc" + EMPTY_SHA256[:32] + " " + ABC_MD5 + "g", [], None, CTRL_V),
            ("text without a digest", "Checksums are on the download page.", [], None, CTRL_V),
            ("a list of 500, the file's last", many + "%s  abc.txt\n" % ABC_MD5,
             [matches("%s  abc.txt" % ABC_MD5)], INFORMATION, CTRL_V),
        ]
        for name, text, texts, icon, key in before_a_file:
            with self.case(name):
                self.compare(program, name, text, texts, icon, field, key)
        field = program.drop_and_settle(abc).field
        self.assertEqual(md5sum(abc), field)
        for name, text, texts, icon, key in after_a_file:
            with self.case(name):
                self.compare(program, name, text, texts, icon, field, key)


class CompareLongerDigests(CompareTestCase):
    """Digests of a real file by every algorithm, as their peers print them: the file is read
    again on each paste, by every algorithm that the text's digests may be."""

    ALGORITHMS = [("SHA-1", "sha1sum"), ("SHA-256", "sha256sum"), ("SHA-384", "sha384sum"),
                  ("SHA-512", "sha512sum")]

    def test_each_algorithm_matches_differs_and_matches_none(self):
        # Larger than a read, and not a multiple of one.
        data = bytes((i * 131 + i // 977) & 255 for i in range(300 * 1024 + 7))
        image = self.files.file("image 1.iso", data)
        other = self.files.file("other.iso", b"abc")
        third = self.files.file("third.iso", b"a")
        program = self.start()
        field = program.drop_and_settle(image).field
        self.assertEqual(md5sum(image), field)
        for name, tool in self.ALGORITHMS:
            tag = name.replace("-", "")
            mine, theirs, third_digest = (peer_digest(tool, p) for p in (image, other, third))
            cases = [
                ("%s: the list line" % name, "%s  other.iso\n%s *image 1.iso\n" % (theirs, mine),
                 [algorithm_matches(name, broken("%s *image 1.iso" % mine, mine))], INFORMATION),
                ("%s: named, upper case" % name, "%s: 0x%s" % (name, mine.upper()),
                 [algorithm_matches(name, broken("%s: 0x%s" % (name, mine.upper()),
                                                 "0x" + mine.upper()))], INFORMATION),
                ("%s: another file's, named" % name, "%s (other.iso) = %s" % (tag, theirs),
                 [algorithm_differs(name, mine, theirs)], WARNING),
                ("%s: another file's" % name, "%s  other.iso" % theirs,
                 [algorithms_differ(image, UNNAMED[len(mine)], theirs)], WARNING),
                ("%s: two other files'" % name, "%s  other.iso\n%s  third.iso\n%s  x\n"
                 % (theirs, third_digest, theirs),
                 [algorithm_matches_none(names(UNNAMED[len(mine)]), 2)], WARNING),
            ]
            for case, text, texts, icon in cases:
                with self.case(case):
                    self.compare(program, case, text, texts, icon, field)
        sha256 = peer_digest("sha256sum", image)
        sha512 = peer_digest("sha512sum", image)
        others = [
            # The file's own SHA-256, but its line calls it another algorithm's: compared with
            # that one alone.
            ("a SHA-256 named as SHA3-256", "SHA3-256: " + sha256,
             [algorithm_differs("SHA3-256", peer_digest(REFERENCES["SHA3-256"], image), sha256)],
             WARNING),
            ("a SHA-512 named as BLAKE2b", "%s  image 1.iso (BLAKE2b)" % sha512,
             [algorithm_differs("BLAKE2b-512", peer_digest(["b2sum"], image), sha512)], WARNING),
            ("another MD5 beside the file's SHA-256", "%s\n%s" % (sha256, ABC_MD5),
             [algorithm_matches("SHA-256", sha256)], INFORMATION),
            ("b2sum's line", "%s  image 1.iso" % peer_digest(["b2sum"], image),
             [algorithm_matches("BLAKE2b-512", broken("%s  image 1.iso" % peer_digest(
                 ["b2sum"], image), peer_digest(["b2sum"], image)))], INFORMATION),
            ("b3sum's line", "%s  image 1.iso" % peer_digest(REFERENCES["BLAKE3"], image),
             [algorithm_matches("BLAKE3", "%s  image 1.iso" % peer_digest(REFERENCES["BLAKE3"],
                                                                          image))], INFORMATION),
            ("PowerShell's Format-List",
             "\r\nAlgorithm : RIPEMD160\r\nHash      : %s\r\nPath      : Z:\\image 1.iso\r\n"
             % peer_digest(REFERENCES["RIPEMD-160"], image).upper(),
             [algorithm_matches("RIPEMD-160", "Hash      : %s" % peer_digest(
                 REFERENCES["RIPEMD-160"], image).upper())], INFORMATION),
            ("spaced pairs", spaced(sha256), [algorithm_matches("SHA-256", spaced(sha256))],
             INFORMATION),
            ("colon pairs after a date", "2024-01-05 " + spaced(sha256, ":"),
             [algorithm_matches("SHA-256", "2024-01-05 " + spaced(sha256, ":"))], INFORMATION),
            ("a SHA-512 in colon pairs", "SHA-512 " + spaced(sha512, ":"),
             [algorithm_matches("SHA-512", "SHA-512 " + colon_lines(spaced(sha512, ":")))],
             INFORMATION),
        ]
        for case, text, texts, icon in others:
            with self.case(case):
                self.compare(program, case, text, texts, icon, field)

    def test_a_file_removed_before_the_paste(self):
        image = self.files.file("gone soon.iso", b"abc")
        sha256 = peer_digest("sha256sum", image)
        program = self.start()
        field = program.drop_and_settle(image).field
        os.remove(image)
        # The drop's file error, with the full path; no verdict, the field unchanged.
        self.compare(program, "the file removed", "SHA256: " + sha256, [not_found(image)],
                     "stop", field)
        # Back again: read again on the next paste of the same text.
        with open(image, "wb") as f:
            f.write(b"abc")
        self.paste(program, "the file back", CTRL_V, UNCHANGED,
                   [algorithm_matches("SHA-256", "SHA256: " + sha256)], field, INFORMATION)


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
            with self.case(name):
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
