"""Real drops on the real HashDrop.exe under Wine: a test method for each behaviour (a file, several
at once, a folder, a missing file, a file held open, a long path), each a table of named cases."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PLACEHOLDER, ProgramTestCase, md5sum, unix_to_wine  # noqa: E402
from translations import SYMBOLS, framework_texts  # noqa: E402

UNCHANGED = object()  # the field keeps the text it had before the drop


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return path


def pattern(size, seed):
    return bytes((i * 131 + seed + (i >> 8)) & 0xFF for i in range(size))


class Files:
    """The fixtures of one run, in a fresh folder of the build tree."""

    def __init__(self, root):
        shutil.rmtree(root, ignore_errors=True)
        os.makedirs(root)
        self.root = root

    def file(self, name, data=b"some bytes\n"):
        return write(os.path.join(self.root, name), data)

    def folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path)
        return path

    def missing(self, name):
        """A name that was a file a moment ago and is gone now."""
        path = self.file(name)
        os.remove(path)
        return path

    def with_length(self, wine_bytes, name_start):
        """A file whose Wine path (Z:\\...) is exactly wine_bytes bytes long."""
        folder = os.path.join(self.root, "deep")
        left = wine_bytes - len(unix_to_wine(folder).encode()) - 1
        if left > 200:  # one name stays well under the file system's 255-byte limit
            folder = os.path.join(folder, "d" * (left - 120 - 1))
            left = 120
        name = name_start + "x" * (left - len(name_start) - len(".bin")) + ".bin"
        path = os.path.join(folder, name)
        assert len(unix_to_wine(path).encode()) == wine_bytes, (path, wine_bytes)
        return write(path, pattern(300, wine_bytes))


# The boxes' texts from the framework's one table of them (framework/texts.inc), each by its
# id: the first file error template's plus the cause's number, fixed as the string table's ids.
FILE_ERROR_TEMPLATES = framework_texts()
NOT_FOUND, BAD_PATH, ACCESS_DENIED, SHARING_VIOLATION = 2, 3, 5, 11


def file_error(cause, path):
    template = FILE_ERROR_TEMPLATES[SYMBOLS["IDS_FILE_ERROR_FIRST"] + cause]
    return template.replace("%1", unix_to_wine(path))


def not_found(path):
    return file_error(NOT_FOUND, path)


def denied(path):
    return file_error(ACCESS_DENIED, path)


def sharing(path):
    return file_error(SHARING_VIOLATION, path)


def bad_path(path):
    return file_error(BAD_PATH, path)


class Drops(ProgramTestCase):
    """Real drops, each case's field and boxes read back by the probe and compared with md5sum
    and the box it must show. The cases of one behaviour run in order on one program."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = Files(os.path.join(cls.artifacts, "drop-files"))
        cls.title = os.path.splitext(os.path.basename(cls.exe))[0]

    def run_drops(self, program, cases, held=None):
        """Drops each case's paths on program: (name, paths, expected field or UNCHANGED,
        expected box texts). held: a file that the probe holds open for writing during its drop.
        Checks, after the cases, that the program still answers."""
        field = program.text()
        for name, paths, expected, texts in cases:
            with self.case(name):
                if held in paths:
                    self.probe.ask("hold", unix_to_wine(held))
                try:
                    got = program.drop_and_settle(*paths)
                finally:
                    if held in paths:
                        self.probe.ask("release")
                want = field if expected is UNCHANGED else expected
                self.assertEqual(got.field, want, "%s: expected field %r, got %r"
                                 % (name, want, got.field))
                self.check_boxes(program, name, got.boxes, self.title, texts)
                field = got.field
        program.settle()
        self.assertEqual(program.text(), field, "expected the field kept after the drops")

    def failures(self, cases, after_name):
        """Failing drops on the class's program, between a drop that gives a digest (so that the
        kept field shows) and one after them that gives a digest again."""
        before = self.files.file("before %s.bin" % after_name, pattern(700, len(after_name)))
        after = self.files.file("after %s.bin" % after_name, pattern(701, len(after_name)))
        return ([("a file dropped before " + after_name, [before], md5sum(before), [])]
                + cases + [("a file dropped after " + after_name, [after], md5sum(after), [])])

    def test_a_file_dropped_on_the_window_shows_its_md5(self):
        f = self.files
        k1024 = f.file("1024.bin", pattern(1024, 1))
        k1025 = f.file("1025.bin", pattern(1025, 2))
        odd = f.file("three-megabytes-and-5.bin", pattern(3 * 1024 * 1024 + 5, 3))
        empty = f.file("empty.bin", b"")
        one = f.file("one.txt", b"a")
        text = f.file("plain text.txt", b"The quick brown fox jumps over the lazy dog")
        percent = f.file("100%1 sure %2 %% %20 %s.txt", b"percent\n")
        accents = f.file("café résumé naïve.txt", b"accents\n")
        cyrillic = f.file("Привет мир.txt", b"cyrillic\n")
        cjk = f.file("日本語のファイル.txt", b"cjk\n")
        long_ok = f.with_length(259, "long-ok-")
        self.run_drops(self.class_program(), [
            ("a file of 1024 bytes dropped", [k1024], md5sum(k1024), []),
            ("an empty file dropped", [empty], md5sum(empty), []),
            ("a file of 1025 bytes dropped", [k1025], md5sum(k1025), []),
            ("a file of one byte dropped", [one], md5sum(one), []),
            ("a file of 3 MiB + 5 bytes dropped", [odd], md5sum(odd), []),
            ("a plain text file dropped", [text], md5sum(text), []),
            ("the same file dropped twice, first", [k1025], md5sum(k1025), []),
            ("the same file dropped twice, second", [k1025], md5sum(k1025), []),
            ("a file with percent signs and %1 in its name dropped", [percent], md5sum(percent),
             []),
            ("a file named with accents dropped", [accents], md5sum(accents), []),
            ("a file named in Cyrillic dropped", [cyrillic], md5sum(cyrillic), []),
            ("a file named in CJK dropped", [cjk], md5sum(cjk), []),
            ("a file of a 259-byte path dropped", [long_ok], md5sum(long_ok), []),
        ])

    def test_several_files_dropped_at_once_the_first_counts(self):
        f = self.files
        one = f.file("first of several.txt", b"a")
        k1024 = f.file("second of several.bin", pattern(1024, 5))
        empty = f.file("third of several.bin", b"")
        text = f.file("a file before a folder.txt", b"before a folder\n")
        folder = f.folder("a folder among several")
        self.run_drops(self.class_program(), self.failures([
            ("several files dropped: only the first counts", [one, k1024, empty], md5sum(one),
             []),
            ("several files dropped: a folder second is ignored", [text, folder], md5sum(text),
             []),
            ("several files dropped: a folder first shows its box", [folder, k1024], UNCHANGED,
             [denied(folder)]),
        ], "several at once"))

    def test_a_folder_dropped_on_the_window_shows_access_denied(self):
        f = self.files
        folder = f.folder("a folder")
        percent_folder = f.folder("folder %1 of %d %%")
        foreign_folder = f.folder("dossier été папка 資料")
        self.run_drops(self.class_program(), self.failures([
            ("a folder dropped on the window", [folder], UNCHANGED, [denied(folder)]),
            ("a folder named with percent signs and %1 dropped", [percent_folder], UNCHANGED,
             [denied(percent_folder)]),
            ("a folder named outside ASCII dropped", [foreign_folder], UNCHANGED,
             [denied(foreign_folder)]),
        ], "a folder"))

    def test_a_path_that_names_no_file_dropped_shows_not_found(self):
        missing = self.files.missing("gone.txt")
        foreign_missing = self.files.missing("été 日本.txt")
        self.run_drops(self.class_program(), self.failures([
            ("a path that names no file dropped", [missing], UNCHANGED, [not_found(missing)]),
            ("a missing name outside ASCII dropped", [foreign_missing], UNCHANGED,
             [not_found(foreign_missing)]),
        ], "a missing file"))
        for path in (missing, foreign_missing):
            self.assertFalse(os.path.exists(path), "expected no file created at %s" % path)

    def test_a_failure_before_any_drop_keeps_the_placeholder(self):
        missing = self.files.missing("gone before anything.txt")
        after = self.files.file("after the first failure.bin", pattern(1024, 6))
        program = self.start()
        field = program.text()
        self.assertEqual(field, PLACEHOLDER, "expected %r at start, got %r" % (PLACEHOLDER, field))
        self.run_drops(program, [
            ("a failing drop before any success", [missing], PLACEHOLDER, [not_found(missing)]),
            ("a file dropped after the first failure", [after], md5sum(after), []),
        ])
        self.assertFalse(os.path.exists(missing), "expected no file created at %s" % missing)

    def test_a_file_held_open_for_writing_dropped_shows_a_sharing_violation(self):
        held = self.files.file("held open for writing.log", pattern(4000, 4))
        self.run_drops(self.class_program(), self.failures([
            ("a file held open for writing dropped", [held], UNCHANGED, [sharing(held)]),
        ], "a file held open"), held=held)

    def test_a_path_of_260_bytes_or_more_dropped_shows_an_invalid_path(self):
        long_bad = self.files.with_length(260, "long-bad-")
        longer_bad = self.files.with_length(400, "longer-bad-")
        self.run_drops(self.class_program(), self.failures([
            ("a path of 260 bytes dropped", [long_bad], UNCHANGED, [bad_path(long_bad)]),
            ("a path of 400 bytes dropped", [longer_bad], UNCHANGED, [bad_path(longer_bad)]),
        ], "a long path"))

    def test_a_file_dropped_anywhere_on_the_window_counts(self):
        program = self.class_program()
        geometry = self.probe.ask("geometry", program.hwnd)
        client = geometry["client"]
        rects = {c["class"].lower(): c["rect"] for c in geometry["children"]}

        def centre(r):
            return ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)

        spots = [
            ("a file dropped over the label", centre(rects["static"])),
            ("a file dropped over the field", centre(rects["edit"])),
            ("a file dropped over the background, top left", (client[0] + 2, client[1] + 2)),
            ("a file dropped over the background, bottom right", (client[2] - 3, client[3] - 3)),
        ]
        for n, (name, point) in enumerate(spots):
            with self.case(name):
                path = self.files.file("spot %d.txt" % n, b"dropped %s\n" % name.encode())
                got = program.drop_and_settle(path, at=point)
                self.assertEqual((got.field, got.boxes), (md5sum(path), []),
                                 "%s at %r: expected the digest and no box, got %r"
                                 % (name, point, got))

    def test_a_renamed_copy_titles_its_boxes_with_its_name(self):
        for name, new_name in (("a copy renamed Renamed Tool.exe", "Renamed Tool.exe"),
                               ("a copy renamed HD2.EXE", "HD2.EXE")):
            with self.case(name):
                copy = os.path.join(self.artifacts, new_name)
                shutil.copyfile(self.exe, copy)
                program = self.start(copy)
                folder = os.path.join(self.files.root, "folder for " + new_name)
                os.makedirs(folder, exist_ok=True)
                got = program.drop_and_settle(folder)
                self.check_boxes(program, name, got.boxes, os.path.splitext(new_name)[0],
                                 [denied(folder)])
                self.assertEqual(got.field, PLACEHOLDER)
                program.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
