"""Real drops on a copy of HashDrop.exe as Windows before 10 version 1903 runs it: that Windows
ignores the manifest's UTF-8 code page, and the copy, whose manifest lacks the entry, runs with
the ANSI code page (1252 here). A name that 1252 cannot hold is reported as the invalid path it
is there, and the look-alike file beside it is never hashed; a name it holds is hashed. On a
Japanese system (code page 932) a path of kanji is counted in UTF-16 units, and a long name's
report is cut between its two-byte characters. The copy speaks the user's language where the
code page holds it, and English throughout elsewhere."""

import os
import shutil
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from harness import REPO, PLACEHOLDER, ProgramTestCase, from_env, md5sum, unix_to_wine  # noqa: E402
from test_drops import Files, write  # noqa: E402

sys.path.insert(0, os.path.join(REPO, "res"))
import translations  # noqa: E402

ACCESS_DENIED = "IDS_FILE_ERROR_FIRST + 5"


def invalid_path(wine_path):
    return "%s contains an invalid path." % wine_path


class StrippedCopies(ProgramTestCase):
    """Copies of the programs without the manifest's UTF-8 code page."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tool = from_env("HASHDROP_MANIFEST_TOOL")

    def tool_run(self, exe, *args, env=None):
        return subprocess.run(["wine", exe, *args], env={**self.session.env, **(env or {})},
                              capture_output=True, text=True, timeout=60)

    def stripped_copy(self, exe, name):
        """A copy of exe in the artifacts whose manifest lacks the UTF-8 code page."""
        copy = os.path.join(self.artifacts, "code-page-programs", name)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copyfile(exe, copy)
        done = self.tool_run(self.tool, "strip", unix_to_wine(copy))
        self.assertEqual(0, done.returncode, "stripping %s: %s" % (copy, done.stderr))
        return copy


class CodePage1252(StrippedCopies):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.files = Files(os.path.join(cls.artifacts, "code-page-files"))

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
            with self.case(name):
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


class CodePage932(StrippedCopies):
    JAPANESE = {"LANG": "ja_JP.UTF-8"}

    def test_kanji_paths_are_counted_in_units_and_long_names_cut_between_characters(self):
        files = Files(os.path.join(self.artifacts, "code-page-932-files"))
        acp = self.stripped_copy(self.tool, "acp.exe")
        self.assertEqual("932", self.tool_run(acp, "acp", env=self.JAPANESE).stdout.strip())

        # 136 kanji, 表 (95 5C: its second byte a "\\") among them: 272 bytes in code page 932,
        # but 136 UTF-16 units.
        def kanji(count):
            return "".join("日本語表現"[i % 5] for i in range(count))

        deep = os.path.join(files.root, kanji(40), kanji(40), kanji(40))
        os.makedirs(deep)
        kanji_file = write(os.path.join(deep, kanji(16) + ".txt"), b"a file deep in kanji\n")
        # A name of katakana ア (83 41: its second byte an "A") over the path limit.
        long_folder = os.path.join(files.root, *["ア" * 80] * 3)
        os.makedirs(long_folder)
        long_name = os.path.join(long_folder, "ア" * 80 + ".txt")

        program = self.start(self.stripped_copy(self.exe, "HashDrop.exe"), env=self.JAPANESE)
        got = program.drop_and_settle(kanji_file)
        self.assertEqual(md5sum(kanji_file), got.field, repr(got))
        self.assertEqual([], got.boxes)

        got = program.drop_and_settle(long_name)
        japanese = next(lang for lang in translations.languages() if lang.code == "ja")
        before, after = japanese.text("IDS_FILE_ERROR_FIRST + 3").split("%1")
        name = unix_to_wine(long_name)
        self.assertEqual(1, len(got.boxes), repr(got))
        text = got.boxes[0]["text"]
        self.assertTrue(text.startswith(before) and text.endswith(after),
                        "expected the reason %r around the name, got %r" % (after, text))
        head, dots, tail = text[len(before):len(text) - len(after)].partition("...")
        self.assertEqual("...", dots, text)
        self.assertTrue(head and name.startswith(head), "expected the name's start, got %r" % head)
        self.assertTrue(tail and name.endswith(tail), "expected the name's end, got %r" % tail)
        self.assertGreaterEqual(len(text.encode("cp932")), 511 - 2, "as much as fits: %r" % text)
        self.assertEqual(md5sum(kanji_file), got.field, "the field keeps its text")


# The display language (LC_MESSAGES, else LANG) and the code page (LANG) set apart, as on a Windows
# whose language for non-Unicode programs is not its display language: the code page, the
# language file whose texts show, and why.
LANGUAGE_CASES = [
    ("Russian on 1251", {"LANG": "ru_RU.UTF-8"}, "1251", "ru"),
    ("Russian on 1252", {"LANG": "en_US.UTF-8", "LC_MESSAGES": "ru_RU.UTF-8"}, "1252", "en"),
    ("Polish on 1250", {"LANG": "pl_PL.UTF-8"}, "1250", "pl"),
    ("Polish on 1252", {"LANG": "en_US.UTF-8", "LC_MESSAGES": "pl_PL.UTF-8"}, "1252", "en"),
    ("German on 1252", {"LANG": "de_DE.UTF-8"}, "1252", "de"),
    ("Japanese on 932", {"LANG": "ja_JP.UTF-8"}, "932", "ja"),
    ("Japanese on 1252", {"LANG": "en_US.UTF-8", "LC_MESSAGES": "ja_JP.UTF-8"}, "1252", "en"),
    # Hong Kong's Big5 holds the Traditional texts, but not the Simplified ones.
    ("Hong Kong on 950", {"LANG": "zh_HK.UTF-8"}, "950", "zh-Hant"),
    ("Simplified Chinese on 950", {"LANG": "zh_HK.UTF-8", "LC_MESSAGES": "zh_CN.UTF-8"}, "950",
     "en"),
]


class LanguagesOnTheirCodePage(StrippedCopies):
    """The label, the field's first text and a box all in the one language of the run."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = Files(os.path.join(cls.artifacts, "language-code-page-files")).folder("a folder")

    def test_the_users_language_where_the_code_page_holds_it_english_elsewhere(self):
        languages = {language.code: language for language in translations.languages()}
        copy = self.stripped_copy(self.exe, os.path.join("languages", "HashDrop.exe"))
        acp = self.stripped_copy(self.tool, os.path.join("languages", "acp.exe"))
        for name, env, code_page, code in LANGUAGE_CASES:
            with self.case(name):
                self.assertEqual(code_page, self.tool_run(acp, "acp", env=env).stdout.strip(),
                                 "%s: the code page" % name)
                self.check(name, self.start(copy, env=env), languages[code])

    def check(self, name, program, language):
        controls = self.probe.ask("geometry", program.hwnd)["children"]
        label = [c["text"] for c in controls if c["class"].lower() == "static"]
        self.assertEqual([language.label], label, "%s: the label" % name)
        placeholder = language.text("IDS_HASH_PLACEHOLDER")
        self.assertEqual(placeholder, program.text(), "%s: the field's first text" % name)
        expected = language.text(ACCESS_DENIED).replace("%1", unix_to_wine(self.folder))
        outcome = program.drop_and_settle(self.folder)
        self.assertEqual([expected], [b["text"] for b in outcome.boxes],
                         "%s: the box for a folder" % name)
        program.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
