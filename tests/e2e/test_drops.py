"""Real drops on the real HashDrop.exe under Wine: one table of cases, run in order on one program,
each case's field and boxes read back by the probe and compared with md5sum and the expected
report."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PLACEHOLDER, ProgramTestCase, md5sum, unix_to_wine  # noqa: E402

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


def not_found(path):
    return "%s was not found." % unix_to_wine(path)


def denied(path):
    return "Access to %s was denied." % unix_to_wine(path)


def sharing(path):
    return "A sharing violation occurred while accessing %s." % unix_to_wine(path)


def bad_path(path):
    return "%s contains an invalid path." % unix_to_wine(path)


class DropTable(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = Files(os.path.join(cls.artifacts, "drop-files"))

    def test_drop_table(self):
        f = self.files
        empty = f.file("empty.bin", b"")
        k1024 = f.file("1024.bin", pattern(1024, 1))
        k1025 = f.file("1025.bin", pattern(1025, 2))
        one = f.file("one.txt", b"a")
        odd = f.file("three-megabytes-and-5.bin", pattern(3 * 1024 * 1024 + 5, 3))
        text = f.file("plain text.txt", b"The quick brown fox jumps over the lazy dog")
        folder = f.folder("a folder")
        missing_first = f.missing("gone before anything.txt")
        missing = f.missing("gone.txt")
        held = f.file("held open for writing.log", pattern(4000, 4))
        percent = f.file("100%1 sure %2 %% %20 %s.txt", b"percent\n")
        percent_folder = f.folder("folder %1 of %d %%")
        accents = f.file("café résumé naïve.txt", b"accents\n")
        cyrillic = f.file("Привет мир.txt", b"cyrillic\n")
        cjk = f.file("日本語のファイル.txt", b"cjk\n")
        foreign_folder = f.folder("dossier été папка 資料")
        foreign_missing = f.missing("été 日本.txt")
        long_ok = f.with_length(259, "long-ok-")
        long_bad = f.with_length(260, "long-bad-")
        longer_bad = f.with_length(400, "longer-bad-")

        # name, paths dropped at once, expected field, expected box texts; in this order.
        cases = [
            ("failure before any success", [missing_first], PLACEHOLDER,
             [not_found(missing_first)]),
            ("a drop after a failure", [k1024], md5sum(k1024), []),
            ("empty file", [empty], md5sum(empty), []),
            ("1025 bytes", [k1025], md5sum(k1025), []),
            ("one byte", [one], md5sum(one), []),
            ("3 MiB + 5 bytes", [odd], md5sum(odd), []),
            ("plain text", [text], md5sum(text), []),
            ("the same file twice, first", [k1025], md5sum(k1025), []),
            ("the same file twice, second", [k1025], md5sum(k1025), []),
            ("several files: only the first counts", [one, k1024, empty], md5sum(one), []),
            ("several files: a folder second is ignored", [text, folder], md5sum(text), []),
            ("several files: a folder first", [folder, k1024], UNCHANGED, [denied(folder)]),
            ("a folder", [folder], UNCHANGED, [denied(folder)]),
            ("a path that names no file", [missing], UNCHANGED, [not_found(missing)]),
            ("a file held open for writing", [held], UNCHANGED, [sharing(held)]),
            ("percent signs and %1 in a name", [percent], md5sum(percent), []),
            ("percent signs and %1 in a box", [percent_folder], UNCHANGED,
             [denied(percent_folder)]),
            ("accents", [accents], md5sum(accents), []),
            ("Cyrillic", [cyrillic], md5sum(cyrillic), []),
            ("CJK", [cjk], md5sum(cjk), []),
            ("a folder named outside ASCII", [foreign_folder], UNCHANGED,
             [denied(foreign_folder)]),
            ("a missing name outside ASCII", [foreign_missing], UNCHANGED,
             [not_found(foreign_missing)]),
            ("a path of 259 bytes", [long_ok], md5sum(long_ok), []),
            ("a path of 260 bytes", [long_bad], UNCHANGED, [bad_path(long_bad)]),
            ("a path of 400 bytes", [longer_bad], UNCHANGED, [bad_path(longer_bad)]),
            ("a drop after those failures", [empty], md5sum(empty), []),
        ]

        program = self.start()
        title = os.path.splitext(os.path.basename(self.exe))[0]
        field = program.text()
        self.assertEqual(field, PLACEHOLDER, "expected %r at start, got %r" % (PLACEHOLDER, field))
        for name, paths, expected, texts in cases:
            with self.subTest(case=name):
                if paths == [held]:
                    self.probe.ask("hold", unix_to_wine(held))
                try:
                    got = program.drop_and_settle(*paths)
                finally:
                    if paths == [held]:
                        self.probe.ask("release")
                want = field if expected is UNCHANGED else expected
                self.assertEqual(got.field, want, "%s: expected field %r, got %r"
                                 % (name, want, got.field))
                self.check_boxes(program, name, got.boxes, title, texts)
                field = got.field
        for path in (missing_first, missing, foreign_missing):
            self.assertFalse(os.path.exists(path), "expected no file created at %s" % path)
        program.settle()  # the program still answers after the table
        self.assertEqual(program.text(), field)

    def test_a_drop_anywhere_on_the_window_counts(self):
        program = self.start()
        geometry = self.probe.ask("geometry", program.hwnd)
        client = geometry["client"]
        rects = {c["class"].lower(): c["rect"] for c in geometry["children"]}

        def centre(r):
            return ((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)

        spots = [
            ("over the label", centre(rects["static"])),
            ("over the field", centre(rects["edit"])),
            ("over the background, top left", (client[0] + 2, client[1] + 2)),
            ("over the background, bottom right", (client[2] - 3, client[3] - 3)),
        ]
        for n, (name, point) in enumerate(spots):
            with self.subTest(spot=name):
                path = self.files.file("spot %d.txt" % n, b"dropped %s\n" % name.encode())
                got = program.drop_and_settle(path, at=point)
                self.assertEqual((got.field, got.boxes), (md5sum(path), []),
                                 "%s at %r: expected the digest and no box, got %r"
                                 % (name, point, got))

    def test_renamed_copy_titles_its_boxes_with_its_name(self):
        for new_name in ("Renamed Tool.exe", "HD2.EXE"):
            with self.subTest(name=new_name):
                copy = os.path.join(self.artifacts, new_name)
                shutil.copyfile(self.exe, copy)
                program = self.start(copy)
                folder = os.path.join(self.files.root, "folder for " + new_name)
                os.makedirs(folder, exist_ok=True)
                got = program.drop_and_settle(folder)
                self.check_boxes(program, new_name, got.boxes, os.path.splitext(new_name)[0],
                                 [denied(folder)])
                self.assertEqual(got.field, PLACEHOLDER)
                program.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
