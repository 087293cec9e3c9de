"""Real drops on a copy of HashDrop.exe as Windows before 10 version 1903 runs it: that Windows
ignores the manifest's UTF-8 code page, and the copy, whose manifest lacks the entry, runs with
the ANSI code page (1252 here). A name that 1252 cannot hold is reported as the invalid path it
is there, and the look-alike file beside it is never hashed; a name it holds is hashed."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PLACEHOLDER, ProgramTestCase, from_env, md5sum, unix_to_wine  # noqa: E402
from test_drops import Files  # noqa: E402


def invalid_path(wine_path):
    return "%s contains an invalid path." % wine_path


class CodePage1252(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tool = from_env("HASHDROP_MANIFEST_TOOL")
        cls.files = Files(os.path.join(cls.artifacts, "code-page-files"))

    def tool_run(self, exe, *args):
        return subprocess.run(["wine", exe, *args], env=self.session.env, capture_output=True,
                              text=True, timeout=60)

    def stripped_copy(self, exe, name):
        """A copy of exe in the artifacts whose manifest lacks the UTF-8 code page."""
        copy = os.path.join(self.artifacts, "code-page-programs", name)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copyfile(exe, copy)
        done = self.tool_run(self.tool, "strip", unix_to_wine(copy))
        self.assertEqual(0, done.returncode, "stripping %s: %s" % (copy, done.stderr))
        return copy

    def test_a_copy_without_the_utf8_entry_runs_with_code_page_1252(self):
        self.assertEqual("65001", self.tool_run(self.tool, "acp").stdout.strip())
        copy = self.stripped_copy(self.tool, "acp.exe")
        self.assertEqual("1252", self.tool_run(copy, "acp").stdout.strip())

    def test_names_outside_the_code_page_are_refused_and_the_look_alike_is_not_hashed(self):
        f = self.files
        macron = f.file("\u0100.txt", b"the file named A with a macron\n")
        look_alike = f.file("A.txt", b"the look-alike, never to be shown\n")
        acute = f.file("\u00e9.txt", b"the file named e acute\n")
        cyrillic = f.file("\u0416\u0443\u043a.txt", b"a Cyrillic name\n")
        shown_macron = unix_to_wine(os.path.join(f.root, "?.txt"))
        shown_cyrillic = unix_to_wine(os.path.join(f.root, "???.txt"))

        copy = self.stripped_copy(self.exe, "HashDrop.exe")
        program = self.start(copy)
        cases = [
            ("A with macron", macron, PLACEHOLDER, [invalid_path(shown_macron)]),
            ("e acute", acute, md5sum(acute), []),
            ("Cyrillic", cyrillic, md5sum(acute), [invalid_path(shown_cyrillic)]),
        ]
        for name, path, field, texts in cases:
            with self.subTest(case=name):
                got = program.drop_and_settle(path)
                self.assertEqual(field, got.field, "%s: %r" % (name, got))
                self.assertEqual(texts, [b["text"] for b in got.boxes], name)
                self.assertNotEqual(md5sum(look_alike), got.field)

        # The program with its manifest holds every name.
        program = self.start()
        for path in (macron, acute, cyrillic):
            got = program.drop_and_settle(path)
            self.assertEqual(md5sum(path), got.field, path)
            self.assertEqual([], got.boxes, path)


if __name__ == "__main__":
    unittest.main(verbosity=2)
