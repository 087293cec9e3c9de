"""Real drops of names in every script and of names Windows takes for devices, on the real
HashDrop.exe under Wine, and the program run from a deep folder named outside ASCII."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import ProgramTestCase, md5sum, unix_to_wine  # noqa: E402
from test_drops import Files, not_found  # noqa: E402


def units(text):
    """The UTF-16 code units of a text: what Windows counts a path's length in."""
    return len(text.encode("utf-16-le")) // 2


def deep_folder(root, wine_units, letter):
    """A folder under root whose Wine path is exactly wine_units units long, named with letter
    in components of 50 (the file system allows 255 bytes a name)."""
    path = root
    while True:
        left = wine_units - units(unix_to_wine(path)) - 1
        if left <= 0:
            raise AssertionError("%s is already %d units long" % (path, wine_units))
        path = os.path.join(path, letter * min(left, 50))
        if left <= 50:
            break
    os.makedirs(path, exist_ok=True)
    assert units(unix_to_wine(path)) == wine_units, path
    return path


def name_of_units(folder, wine_units, stem, letter):
    """A path in folder whose Wine path is exactly wine_units units: stem, then letter."""
    path = os.path.join(folder, stem)
    path += letter * (wine_units - units(unix_to_wine(path)))
    assert units(unix_to_wine(path)) == wine_units, path
    return path


class NameTable(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = Files(os.path.join(cls.artifacts, "name-files"))

    def check(self, program, case, got, field, texts):
        self.assertEqual(got.field, field, "%s: expected field %r, got %r" % (case, field, got.field))
        self.assertEqual([b["text"] for b in got.boxes], texts,
                         "%s: expected boxes %r, got %r" % (case, texts, got.boxes))

    def test_long_names_outside_ascii_and_device_names(self):
        f = self.files
        # A file whose Wine path is 259 units of Cyrillic (about 500 bytes of UTF-8), and one
        # of CJK: under the limit, whatever their byte counts.
        cyrillic = name_of_units(deep_folder(f.root, 240, "Ж"), 259, "файл", "я")
        cjk = name_of_units(deep_folder(f.root, 240, "資"), 259, "日本語", "本")
        for path in (cyrillic, cjk):
            with open(path, "wb") as out:
                out.write(path.encode() * 3)
        devices = [f.file(name, b"the file named %s\n" % name.encode())
                   for name in ("nul.txt", "com1.txt", "AUX", "con.log")]
        gone = f.missing("lpt1.txt")

        cases = [
            ("259 units of Cyrillic", cyrillic, md5sum(cyrillic), []),
            ("259 units of CJK", cjk, md5sum(cjk), []),
        ] + [("a file named " + os.path.basename(p), p, md5sum(p), []) for p in devices] + [
            ("a missing file named lpt1.txt", gone, None, [not_found(gone)]),
        ]
        program = self.start()
        field = program.text()
        for name, path, expected, texts in cases:
            with self.case(name):
                got = program.drop_and_settle(path)
                self.check(program, name, got, expected or field, texts)
                field = got.field
        self.assertFalse(os.path.exists(gone), "expected no file created at %s" % gone)
        # The program still answers: a last drop is handled like a first.
        last = f.file("after the devices.txt", b"last\n")
        self.check(program, "a drop afterwards", program.drop_and_settle(last), md5sum(last), [])

    def test_program_in_a_deep_folder_outside_ascii_titles_boxes_with_its_name(self):
        # The executable's own path is 243 units, about 450 bytes: its name must come out whole.
        folder = deep_folder(os.path.join(self.artifacts, "deep-program"), 230, "П")
        exe = os.path.join(folder, "HashDrop.exe")
        shutil.copyfile(self.exe, exe)
        program = self.start(exe)
        gone = self.files.missing("missing for the deep program.txt")
        got = program.drop_and_settle(gone)
        self.assertEqual([(b["title"], b["text"]) for b in got.boxes],
                         [("HashDrop", not_found(gone))],
                         "expected one box titled HashDrop, got %r" % got.boxes)


if __name__ == "__main__":
    unittest.main(verbosity=2)
