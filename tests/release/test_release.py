"""The release archive as a user gets it: unpacked in a folder of its own, its sums checked with
sha256sum, and the programs in it run under Wine: HashDrop.exe by real drops and a real key
press, hashfile.exe by its end-to-end script.

Inputs from the environment (ctest sets them; see tests/release/CMakeLists.txt):
  HASHDROP_ARCHIVE      the archive
  HASHDROP_VERSION      the project's version
  HASHDROP_SOURCE_DIR   the source tree, whose paths must not show in the programs
  HASHDROP_BUILD_DIR    the build tree, likewise
and those of tests/e2e/harness.py but HASHDROP_EXE, which names the archive's own program here.
"""

import os
import shutil
import struct
import subprocess
import sys
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import ProgramTestCase, from_env  # noqa: E402
from released_program import drop_failing_drop_and_escape  # noqa: E402

sys.path.insert(0, os.path.join(REPO, "res"))
import translations  # noqa: E402

PROGRAMS = ("HashDrop.exe", "hashfile.exe")
FILES = ("BUILDINFO", "HashDrop.exe", "SHA256SUMS", "hashfile.exe", "readme.txt")  # name order
# Packages whose versions decide the programs' and the archive's bytes: the compilers and their
# libraries, the Windows headers and import libraries, the linker and resource compiler, the
# build tools, the resource compiler's preprocessor, and the packer's Python and zlib.
TOOLCHAIN = ("g++-mingw-w64-x86-64-posix", "gcc-mingw-w64-x86-64-posix", "mingw-w64-x86-64-dev",
             "binutils-mingw-w64-x86-64", "cmake", "cmake-data", "make",
             "gcc-mingw-w64-x86-64-win32", "zlib1g")
# What HashDrop.exe holds: 14 languages' resources (about 24 KB), libstdc++'s containers and
# their exceptions for the pasted text's digests (about 85 KB), and a digest engine of its own for
# each algorithm that CNG lacks (SHA-224, SHA-512/t, SHA-3, BLAKE2, BLAKE3, RIPEMD-160, XXH3-128:
# about 93 KB): 437,760 bytes. The bound catches a library linked whole or debug data left in.
MAX_HASHDROP_BYTES = 480_000

ARCHIVE = from_env("HASHDROP_ARCHIVE")
VERSION = from_env("HASHDROP_VERSION")
TOP = "HashDrop-%s-win64" % VERSION
UNPACKED = os.path.join(from_env("HASHDROP_ARTIFACTS"), "unpacked", TOP)


def setUpModule():
    root = os.path.dirname(UNPACKED)
    shutil.rmtree(root, ignore_errors=True)
    with zipfile.ZipFile(ARCHIVE) as z:
        z.extractall(root)
    # The end-to-end base class runs the program named here: the archive's own.
    os.environ["HASHDROP_EXE"] = os.path.join(UNPACKED, "HashDrop.exe")


def commit_time():
    """The time that the release build dates everything with, by the build's own rule."""
    return int(subprocess.run(
        [os.path.join(REPO, "release", "at_commit_time.sh"), "sh", "-c", "echo $SOURCE_DATE_EPOCH"],
        check=True, capture_output=True, text=True).stdout)


def read(name):
    with open(os.path.join(UNPACKED, name), "rb") as f:
        return f.read()


class Archive(unittest.TestCase):
    def test_name_entries_order_dates_and_modes(self):
        self.assertEqual(os.path.basename(ARCHIVE), TOP + ".zip")
        with zipfile.ZipFile(ARCHIVE) as z:
            entries = z.infolist()
        names = [e.filename for e in entries]
        self.assertEqual(names, [TOP + "/"] + [TOP + "/" + f for f in FILES])
        # ZIP dates hold even seconds, in no particular time zone: the commit's, read as UTC.
        when = time.gmtime(commit_time())
        self.assertEqual({e.date_time for e in entries},
                         {when[:5] + (when.tm_sec - when.tm_sec % 2,)})
        modes = {e.filename.rsplit("/", 1)[-1]: e.external_attr >> 16 for e in entries}
        self.assertEqual(modes, {"": 0o40755, "HashDrop.exe": 0o100755, "hashfile.exe": 0o100755,
                                 "BUILDINFO": 0o100644, "SHA256SUMS": 0o100644,
                                 "readme.txt": 0o100644})

    def test_sha256sum_checks_every_other_file(self):
        checked = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=UNPACKED,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(checked.stdout.splitlines(),
                         ["%s: OK" % f for f in FILES if f != "SHA256SUMS"])

    def test_readme_names_the_version_and_both_programs(self):
        text = read("readme.txt").decode("ascii")
        self.assertTrue(text.startswith("HashDrop %s\r\n" % VERSION), text[:40])
        self.assertNotIn("\n", text.replace("\r\n", ""), "expected Windows line ends only")
        for word in PROGRAMS + ("sha256sum -c SHA256SUMS", "Get-FileHash", "BUILDINFO",
                                "release/verify-release.sh", "v" + VERSION):
            self.assertIn(word, text)

    def test_buildinfo_names_the_commit_the_date_and_the_toolchain(self):
        text = read("BUILDINFO").decode("ascii")
        fields = dict(l.split(": ", 1) for l in text.splitlines() if ": " in l)
        git = ["git", "-C", REPO]
        head = subprocess.run(git + ["rev-parse", "HEAD"], check=True, capture_output=True,
                              text=True).stdout.strip()
        changes = subprocess.run(git + ["status", "--porcelain"], check=True,
                                 capture_output=True, text=True).stdout
        self.assertEqual(fields["Commit"], head + ("-dirty" if changes else ""))
        self.assertEqual(fields["Source-Date-Epoch"], str(commit_time()))
        self.assertEqual(fields["Version"], VERSION)
        packages = dict(l.strip().rstrip(",")[:-1].split(" (= ") for l in text.splitlines()
                        if l.startswith(" "))
        python = subprocess.run(["dpkg-query", "-S", os.path.realpath("/usr/bin/python3")],
                                check=True, capture_output=True, text=True).stdout.split(":")[0]
        for package in TOOLCHAIN + (python,):
            version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], check=True,
                                     capture_output=True, text=True).stdout
            self.assertEqual(packages.get(package), version, "package %s" % package)
        for name in ("HASHDROP_SOURCE_DIR", "HASHDROP_BUILD_DIR"):
            self.assertNotIn(from_env(name), text)

    def test_readme_says_how_to_paste_a_file(self):
        text = " ".join(read("readme.txt").decode("ascii").split())
        for words in ("Ctrl+C", "Ctrl+V or Shift+Insert"):
            self.assertIn(words, text)

    def test_readme_lists_every_language(self):
        text = " ".join(read("readme.txt").decode("ascii").split())
        for language in translations.languages():
            # "Portuguese, Brazil (...)": the language's English name, then the region.
            name, _, region = language.name.split(" (")[0].partition(", ")
            self.assertIn(name, text)
            self.assertIn(region, text)

    def test_programs_are_stripped_dated_by_the_commit_and_carry_no_build_path(self):
        self.assertLessEqual(len(read("HashDrop.exe")), MAX_HASHDROP_BYTES)
        paths = [from_env(n).encode() for n in ("HASHDROP_SOURCE_DIR", "HASHDROP_BUILD_DIR")]
        for name in PROGRAMS:
            with self.subTest(program=name):
                data = read(name)
                pe = struct.unpack_from("<I", data, 0x3C)[0]
                self.assertEqual(data[pe:pe + 4], b"PE\0\0")
                # COFF header: machine, sections, time stamp, symbol table, symbol count.
                _, sections, stamp, symbols, count = struct.unpack_from("<HHIII", data, pe + 4)
                self.assertEqual(stamp, commit_time(), "expected the commit's time in the header")
                self.assertEqual((symbols, count), (0, 0), "expected no symbol table")
                header_size = struct.unpack_from("<H", data, pe + 20)[0]
                table = pe + 24 + header_size
                names = [data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0")
                         for i in range(sections)]
                self.assertFalse([n for n in names if n.startswith(b"/") or b"debug" in n],
                                 "expected no debug sections, got %r" % names)
                for path in paths:
                    self.assertNotIn(path, data)
                    self.assertNotIn(path.replace(b"/", b"\\"), data)


class ArchiveHashDrop(ProgramTestCase):
    def test_drop_failing_drop_and_escape(self):
        drop_failing_drop_and_escape(self, "release-drops")


class ArchiveHashfile(unittest.TestCase):
    def test_end_to_end_script(self):
        state = from_env("HASHDROP_WINE_STATE")
        run = subprocess.run(
            [os.path.join(REPO, "tests", "hashfile", "hashfile_e2e.sh"),
             os.path.join(UNPACKED, "hashfile.exe"),
             os.path.join(REPO, "tests", "wine", "wine-run.sh"), state],
            cwd=from_env("HASHDROP_ARTIFACTS"), capture_output=True, text=True, timeout=240)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
