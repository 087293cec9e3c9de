"""The real HashDrop.exe in each of its languages under Wine, where the user's language follows
LANG: for every locale that a language file of res/lang/ names (regional ones included, and an
untranslated one that must get English), the label, the field's first text and what a screen
reader reads of the field (the label as its name, its text as its value), the boxes for a folder
and for a missing file, a digest in the one form that every language shares, dropped and
pasted, and the boxes of a pasted SHA-256 with their algorithm and count filled in. hashfile.exe, which scripts read, speaks English under every locale."""

import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from harness import REPO, ProgramTestCase, from_env, md5sum, unix_to_wine  # noqa: E402
from test_drops import Files  # noqa: E402
from test_compare import UNNAMED, names  # noqa: E402

sys.path.insert(0, os.path.join(REPO, "res"))
import translations  # noqa: E402

NOT_FOUND = "IDS_FILE_ERROR_FIRST + 2"
ACCESS_DENIED = "IDS_FILE_ERROR_FIRST + 5"


class Languages(ProgramTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        files = Files(os.path.join(cls.artifacts, "language-files"))
        cls.folder = files.folder("a folder")
        cls.missing = files.missing("gone.txt")
        cls.file = files.file("abc.txt", b"abc")
        cls.pasted = files.file("pasted.txt", b"pasted")

    def setUp(self):
        self.addCleanup(self.probe.ask, "clipempty")

    def test_each_language_under_each_of_its_locales(self):
        every = translations.languages()
        english = every[0]
        self.assertEqual("en", english.code)
        for language in every:
            for locale in language.locales:
                with self.subTest(language=language.name, locale=locale):
                    self.check(language, locale, english)

    def test_hashfile_speaks_english_under_every_locale(self):
        hashfile = from_env("HASHDROP_HASHFILE")
        english = translations.languages()[0].text(NOT_FOUND).replace(
            "%1", unix_to_wine(self.missing))
        for language in translations.languages():
            locale = language.locales[0]
            with self.subTest(locale=locale):
                run = subprocess.run(["wine", hashfile, unix_to_wine(self.missing)],
                                     env={**self.session.env, "LANG": locale},
                                     capture_output=True, timeout=60)
                errors = [line for line in run.stderr.decode("utf-8").splitlines()
                          if not line.startswith("wine: ")]
                self.assertEqual([english], errors, "hashfile.exe under LANG=%s" % locale)
                self.assertEqual(1, run.returncode)

    def check(self, language, locale, english):
        program = self.start(env={"LANG": locale})
        where = "%s under LANG=%s" % (language.name, locale)
        controls = self.probe.ask("geometry", program.hwnd)["children"]
        label = [c["text"] for c in controls if c["class"].lower() == "static"]
        self.assertEqual([language.label], label, "%s: the label" % where)
        placeholder = language.text("IDS_HASH_PLACEHOLDER")
        self.assertEqual(placeholder, program.text(), "%s: the field's first text" % where)
        seen = self.probe.ask("accessible", program.hwnd)
        self.assertEqual((language.label, placeholder), (seen["name"], seen["value"]),
                         "%s: the field's accessible name and value" % where)
        if language is not english:
            self.assertNotEqual(english.label, language.label, where)
            self.assertNotEqual(english.text("IDS_HASH_PLACEHOLDER"), placeholder, where)

        for path, text in ((self.folder, ACCESS_DENIED), (self.missing, NOT_FOUND)):
            expected = language.text(text).replace("%1", unix_to_wine(path))
            outcome = program.drop_and_settle(path)
            self.assertEqual([expected], [b["text"] for b in outcome.boxes],
                             "%s: the box for %s" % (where, path))
            self.assertEqual(["HashDrop"], [b["title"] for b in outcome.boxes],
                             "%s: the box's title" % where)
            self.assertEqual(placeholder, outcome.field, "%s: the field after a box" % where)

        outcome = program.drop_and_settle(self.file)
        self.assertEqual(md5sum(self.file), outcome.field, "%s: the digest" % where)
        self.assertEqual([], outcome.boxes, where)
        # The paste keys are the same in every language.
        self.probe.ask("clipfiles", unix_to_wine(self.pasted))
        outcome = program.paste_and_settle("ctrl+v")
        self.assertEqual((md5sum(self.pasted), []), (outcome.field, outcome.boxes),
                         "%s: a pasted file's digest" % where)
        # Its SHA-256 pasted as text: the file read again, the algorithm filled in; then two
        # others, with their count and every 256-bit algorithm they were compared with.
        sha256 = subprocess.run(["sha256sum", self.pasted], check=True, capture_output=True,
                                timeout=60).stdout.decode().split()[0]
        others = "%s  a\n%s  b\n" % ("0" * 64, "1" * 64)
        for text, expected in (
                (sha256 + "  pasted.txt", "%s\n\n%s  pasted.txt" % (
                    language.text("IDS_DIGEST_ALGORITHM_MATCHES").replace("%1", "SHA-256"),
                    sha256)),
                (others, language.text("IDS_DIGEST_ALGORITHM_MATCHES_NONE").replace(
                    "%1", names(UNNAMED[64])).replace("%2", "2"))):
            self.probe.ask("clipblock", "text", (text + "\0").encode("utf-16-le").hex())
            outcome = program.paste_and_settle("ctrl+v")
            self.assertEqual((md5sum(self.pasted), [expected]),
                             (outcome.field, [b["text"] for b in outcome.boxes]),
                             "%s: a pasted SHA-256" % where)
        program.kill()


if __name__ == "__main__":
    unittest.main()
