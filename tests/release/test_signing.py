"""The signed release and its checks, with a throwaway certificate authority and code-signing
certificate made by openssl for this run (never kept): the release tree's programs are signed by
cmake/release_sign.sh as scripts/release.sh --sign signs them; the signatures verify against that
authority; without them the programs are the unsigned archive's, byte for byte; the signed
programs run under Wine; scripts/verify-release.sh passes both archives (the signed one against
this run's certificate as the publisher's), names the file that one changed byte breaks, refuses
forged archives (among them archives that unzip reads otherwise than Python, written byte by
byte by raw_zip.py), corrupt ones, programs signed by another certificate or hiding data in
their certificate table or in the unsigned parts of a genuine signature (passes a timestamped
one), escapes in BUILDINFO and commits on no trusted ref, and says when it
cannot check; release.sh --sign keeps the password from the environment of every program that
it starts, under allexport too, and from a shell trace; signing errors are one clear line and
leave no archive. The scripts run in folders whose names hold a space (and a `*`, a leading `-`,
a newline), beside a folder and a file named like the part before the space, which must stay as
they are.

Inputs from the environment (ctest sets them; see tests/release/CMakeLists.txt):
  HASHDROP_ARCHIVE      the unsigned archive of the release tree
  HASHDROP_BUILD_DIR    the release tree
and those of tests/e2e/harness.py but HASHDROP_EXE, which names the signed program here.
"""

import base64
import glob
import hashlib
import os
import re
import secrets
import shlex
import shutil
import struct
import subprocess
import sys
import unittest
import warnings
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import ProgramTestCase, from_env, md5sum  # noqa: E402
from released_program import drop_failing_drop_and_escape  # noqa: E402
import raw_zip  # noqa: E402

PROGRAMS = ("HashDrop.exe", "hashfile.exe")
FILES = ("BUILDINFO", "HashDrop.exe", "SHA256SUMS", "hashfile.exe", "readme.txt")  # name order
SIGN = os.path.join(REPO, "cmake", "release_sign.sh")
VERIFY = os.path.join(REPO, "scripts", "verify-release.sh")

ARCHIVE = from_env("HASHDROP_ARCHIVE")
TREE = from_env("HASHDROP_BUILD_DIR")
WORK = os.path.join(from_env("HASHDROP_ARTIFACTS"), "signing")
KEYS = os.path.join(WORK, "keys")
# Beside "WORK/a/My Projects" a folder "WORK/a/My", beside "WORK/b/My Projects" a file "WORK/b/My".
# The scripts run in SANDBOX, so that a name split or expanded by mistake (the `*` in these
# folders' names) reaches no file outside WORK; its file too must stay.
SANDBOX = os.path.join(WORK, "sandbox")
NEIGHBOURS = {os.path.join(WORK, "a", "My", "kept.txt"): "a folder's file\n",
              os.path.join(WORK, "b", "My"): "a file\n",
              os.path.join(SANDBOX, "kept.txt"): "the scripts' current folder\n"}
SPACED = {place: os.path.join(WORK, place, "My Projects") for place in ("a", "b")}
SIGNED_ARCHIVE = os.path.join(SPACED["a"], "-out *\n",
                              os.path.basename(ARCHIVE)[:-len(".zip")] + "-signed.zip")
VERIFY_TMPDIR = os.path.join(SPACED["a"], "tmp *")
# The publisher's certificate as verify-release.sh takes it: the signer's, then its authority's.
PUBLISHER = os.path.join(KEYS, "publisher.pem")
PASSWORD = secrets.token_urlsafe(18)
outputs = []  # everything that the signing scripts printed, to look for the password in


def run(command, env=None, cwd=SANDBOX, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120, cwd=cwd,
                          env=dict(os.environ, **(env or {})), **kwargs)
    outputs.append(done.stdout + done.stderr)
    return done


def openssl(*args):
    subprocess.run(("openssl",) + args, cwd=KEYS, check=True, capture_output=True, timeout=60)


def make_authority(name):
    """A self-signed certificate authority: NAME.pem and NAME.key in KEYS."""
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=HashDrop test authority " + name, "-keyout", name + ".key", "-out", name + ".pem",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_signer(name="signer", authority="ca"):
    """NAME.pfx: a code-signing key and certificate "HashDrop test signer" from the AUTHORITY,
    under PASSWORD (another authority's has the same subject)."""
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=HashDrop test signer",
            "-keyout", name + ".key", "-out", name + ".csr")
    with open(os.path.join(KEYS, "signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey",
            authority + ".key", "-CAcreateserial", "-days", "2", "-extfile", "signer.ext",
            "-out", name + ".pem")
    # The password reaches openssl from the environment, as it reaches the signing script.
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", name + ".key", "-in", name + ".pem",
                    "-out", name + ".pfx", "-passout", "env:PFX_PASSWORD"], cwd=KEYS, check=True,
                   capture_output=True, timeout=60, env=dict(os.environ, PFX_PASSWORD=PASSWORD))


def unpack(archive, folder):
    shutil.rmtree(folder, ignore_errors=True)
    with zipfile.ZipFile(archive) as z:
        z.extractall(folder)
        return os.path.join(folder, z.namelist()[0].rstrip("/"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def assert_neighbours_untouched(test):
    """The neighbours named like the part before a space hold what they held, and no script left
    a partial archive anywhere in WORK."""
    for path, text in NEIGHBOURS.items():
        test.assertTrue(os.path.isfile(path), "expected %s kept" % path)
        with open(path) as f:
            test.assertEqual(text, f.read(), path)
    left = [os.path.join(root, name) for root, _, names in os.walk(WORK) for name in names
            if name.endswith(".part")]
    test.assertEqual([], left)


def setUpModule():
    global SIGNED, UNSIGNED
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(KEYS)
    os.makedirs(os.path.dirname(SIGNED_ARCHIVE))
    os.makedirs(VERIFY_TMPDIR)
    for path, text in NEIGHBOURS.items():
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    make_authority("ca")
    make_authority("other")
    make_signer()
    with open(PUBLISHER, "wb") as f:
        f.write(read(os.path.join(KEYS, "signer.pem")) + read(os.path.join(KEYS, "ca.pem")))
    signed = run([SIGN, "sign", os.path.join(KEYS, "signer.pfx"), TREE,
                  os.path.dirname(SIGNED_ARCHIVE)], env={"HASHDROP_SIGN_PASSWORD": PASSWORD})
    if signed.returncode != 0:
        raise AssertionError("expected the signing to succeed, got %d: %s"
                             % (signed.returncode, signed.stderr))
    SIGNED = unpack(SIGNED_ARCHIVE, os.path.join(WORK, "signed"))
    UNSIGNED = unpack(ARCHIVE, os.path.join(WORK, "unsigned"))
    # The end-to-end base class runs the program named here: the signed one.
    os.environ["HASHDROP_EXE"] = os.path.join(SIGNED, "HashDrop.exe")


class SignedArchive(unittest.TestCase):
    def test_signatures_verify_against_the_authority_only(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                good = run(["osslsigncode", "verify", "-CAfile", os.path.join(KEYS, "ca.pem"),
                            "-in", os.path.join(SIGNED, name)])
                self.assertEqual(good.returncode, 0, good.stdout + good.stderr)
                self.assertIn("Signature verification: ok", good.stdout)
                self.assertIn("Message digest algorithm  : SHA256", good.stdout)
                self.assertIn("Subject: /CN=HashDrop test signer", good.stdout)
                other = run(["osslsigncode", "verify", "-CAfile",
                             os.path.join(KEYS, "other.pem"), "-in", os.path.join(SIGNED, name)])
                self.assertNotEqual(other.returncode, 0,
                                    "expected no trust from another authority, got: " + other.stdout)

    def test_removing_the_signature_gives_the_unsigned_program(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                self.assertNotEqual(read(os.path.join(SIGNED, name)),
                                    read(os.path.join(UNSIGNED, name)))
                removed = os.path.join(WORK, "removed-" + name)
                done = run(["osslsigncode", "remove-signature", "-in",
                            os.path.join(SIGNED, name), "-out", removed])
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(read(os.path.join(UNSIGNED, name)), read(removed),
                                 "expected the unsigned program's bytes")

    def test_entries_sums_readme_and_buildinfo_are_the_signed_programs(self):
        top = os.path.basename(SIGNED)
        self.assertEqual(top, os.path.basename(SIGNED_ARCHIVE)[:-len(".zip")])
        with zipfile.ZipFile(SIGNED_ARCHIVE) as z:
            self.assertEqual(z.namelist(), [top + "/"] + [top + "/" + f for f in FILES])
        checked = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=SIGNED,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertEqual(checked.stdout.splitlines(),
                         ["%s: OK" % f for f in FILES if f != "SHA256SUMS"])
        self.assertEqual(read(os.path.join(UNSIGNED, "BUILDINFO")),
                         read(os.path.join(SIGNED, "BUILDINFO")))
        signed_readme = read(os.path.join(SIGNED, "readme.txt")).decode("ascii")
        unsigned_readme = read(os.path.join(UNSIGNED, "readme.txt")).decode("ascii")
        self.assertTrue(signed_readme.startswith(unsigned_readme.rstrip("\r\n")),
                        "expected the unsigned read-me, then the signature's paragraph")
        self.assertIn("Get-AuthenticodeSignature", signed_readme)
        self.assertNotIn("Get-AuthenticodeSignature", unsigned_readme)
        self.assertNotIn("\n", signed_readme.replace("\r\n", ""), "expected Windows line ends")

    def test_signing_in_a_folder_with_a_space_touches_no_neighbour(self):
        self.assertTrue(os.path.isfile(SIGNED_ARCHIVE))
        assert_neighbours_untouched(self)

    def test_the_password_shows_nowhere(self):
        self.assertTrue(outputs, "expected the signing's output to look at")
        for text in outputs:
            self.assertNotIn(PASSWORD, text)
        for root, _, names in os.walk(os.path.dirname(SIGNED_ARCHIVE)):
            for name in names:
                self.assertNotIn(PASSWORD.encode(), read(os.path.join(root, name)))


class SignedHashDrop(ProgramTestCase):
    def test_drop_failing_drop_and_escape(self):
        drop_failing_drop_and_escape(self, "signed-drops")


class SignedHashfile(unittest.TestCase):
    def test_digest_under_wine(self):
        sample = os.path.join(WORK, "signed-hashfile.bin")
        with open(sample, "wb") as f:
            f.write(bytes(range(256)) * 33)
        done = subprocess.run(
            [os.path.join(REPO, "tests", "wine", "wine-run.sh"), from_env("HASHDROP_WINE_STATE"),
             os.path.join(SIGNED, "hashfile.exe"), os.path.basename(sample)],
            cwd=WORK, capture_output=True, text=True, timeout=120)
        # Wine's own notices ("wine: ...") are no part of the program's output.
        errors = [l for l in done.stderr.splitlines() if not l.startswith("wine: ")]
        self.assertEqual((done.returncode, done.stdout.strip(), errors), (0, md5sum(sample), []))


def rewritten(archive, copy, change, sums=True):
    """A copy of the archive, each entry's info and data given to CHANGE, which yields the
    entries to write in its place; with SUMS, its SHA256SUMS those of the files written, as the
    release's packer writes them (else the archive's bytes would not be the packer's)."""
    with zipfile.ZipFile(archive) as z:
        entries = [new for info in z.infolist() for new in change(info, z.read(info))]
    if sums:
        files = {named(i): data for i, data in entries if named(i) in FILES}
        text = "".join("%s  %s\n" % (hashlib.sha256(data).hexdigest(), name)
                       for name, data in sorted(files.items()) if name != "SHA256SUMS")
        entries = [(i, text.encode() if named(i) == "SHA256SUMS" else data)
                   for i, data in entries]
    with zipfile.ZipFile(copy, "w") as out:
        for info, data in entries:
            out.writestr(info, data)
    return copy


def changed(archive, name, folder):
    """A copy of the archive with one byte of NAME changed, in the middle of the file."""
    def change(info, data):
        if info.filename.endswith("/" + name):
            middle = len(data) // 2
            data = data[:middle] + bytes([data[middle] ^ 1]) + data[middle + 1:]
        yield info, data
    return rewritten(archive, os.path.join(folder, os.path.basename(archive)), change)


def verify(archive, tree=TREE, script=VERIFY, path=None, options=None):
    """Runs verify-release.sh on the archive, against TREE (None: a clone and a rebuild), its
    scratch folder in VERIFY_TMPDIR, a folder whose name holds a space and a `*`; OPTIONS before
    the archive (by default, this run's certificate as the publisher's)."""
    env = {k: v for k, v in os.environ.items() if k != "HASHDROP_VERIFY_TREE"}
    env["TMPDIR"] = VERIFY_TMPDIR
    if tree:
        env["HASHDROP_VERIFY_TREE"] = tree
    if path:
        env["PATH"] = path
    if options is None:
        options = ["--publisher", PUBLISHER]
    done = subprocess.run([script] + options + [archive], capture_output=True, text=True,
                          timeout=300, env=env, cwd=SANDBOX)
    outputs.append(done.stdout + done.stderr)
    return done


def like(info, name, mode=None):
    """The entry's info under another name in the same top folder (the name "" is the folder
    itself), its date, modes and compression kept, or with MODE."""
    top = info.filename.split("/", 1)[0]
    new = zipfile.ZipInfo(top + "/" + name if name else top + "/", date_time=info.date_time)
    new.create_system, new.external_attr = info.create_system, info.external_attr
    new.compress_type = info.compress_type
    if mode is not None:
        new.external_attr = mode << 16
    return new


def named(info):
    """The entry's name inside its top folder."""
    return info.filename.split("/", 1)[1]


def with_commit(archive, commit, copy):
    """A copy of the archive whose BUILDINFO names another commit."""
    def change(info, data):
        if info.filename.endswith("/BUILDINFO"):
            data = b"".join(b"Commit: %s\n" % commit.encode() if l.startswith(b"Commit: ")
                            else l for l in data.splitlines(True))
        yield info, data
    return rewritten(archive, copy, change)


class VerifyRelease(unittest.TestCase):
    """verify-release.sh against the release tree already built (HASHDROP_VERIFY_TREE); the whole
    clone and rebuild runs once, in release_reproducible."""

    def setUp(self):
        self.folder = os.path.join(WORK, "verify", self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def tearDown(self):
        # Every run removed its scratch folder, whatever became of the check.
        self.assertEqual([], os.listdir(VERIFY_TMPDIR))
        assert_neighbours_untouched(self)

    def assert_cannot_check(self, done, words):
        """Exit status 2 and one line of error that holds WORDS, and no verdict on any file."""
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn(words, done.stderr)
        self.assertNotRegex(done.stdout, r"(?m): (same|differs)")

    def test_both_archives_pass(self):
        head = subprocess.run(["git", "-C", REPO, "rev-parse", "--abbrev-ref", "HEAD"],
                              check=True, capture_output=True, text=True).stdout.strip()
        for archive, extra in ((ARCHIVE, ["%s (the archive itself): same"
                                          % os.path.basename(ARCHIVE)]),
                               (SIGNED_ARCHIVE, [])):
            with self.subTest(archive=os.path.basename(archive)):
                done = verify(archive)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                lines = [l for l in done.stdout.splitlines() if ": " in l]
                self.assertEqual(lines, ["%s: same" % f for f in FILES] + extra)
                # The refs that reach the commit are named (the working tree's branch among them,
                # when it is on one).
                self.assertRegex(done.stdout.splitlines()[0], r"^commit [0-9a-f]{40} is on refs/")
                if head != "HEAD":
                    self.assertIn("refs/heads/" + head, done.stdout.splitlines()[0])

    def test_forged_signed_archives_are_refused_before_unpacking(self):
        def tampered(info, data):
            if named(info) == "HashDrop.exe":
                # A tampered program first: readers that keep the first of two entries (unzip -n)
                # unpack it, those that keep the last (Python) the genuine one after it.
                yield info, data[:-1] + bytes([data[-1] ^ 1])
            yield info, data

        def beside_readme(name, mode=None, data=b"extra\n"):
            def change(info, old):
                yield info, old
                if named(info) == "readme.txt":
                    yield like(info, name, mode), data
            return change

        def instead_of(file, data, mode=None):
            def change(info, old):
                yield (like(info, file, mode), data) if named(info) == file else (info, old)
            return change

        with zipfile.ZipFile(SIGNED_ARCHIVE) as z:
            program = z.read(z.namelist()[0] + "HashDrop.exe")
        for kind, change, words in (
                ("duplicate", tampered, "HashDrop.exe appears twice"),
                ("dot-file", beside_readme(".readme.txt"), "'.readme.txt' is not a file of"),
                ("subfolder", beside_readme("docs/readme.txt"), "'docs/readme.txt' is not a file"),
                ("empty subfolder", beside_readme("docs/", 0o40755, b""), "'docs/' is not a file"),
                ("oversized", instead_of("HashDrop.exe", program + bytes(17 << 20)),
                 "HashDrop.exe is larger than 16 MiB"),
                ("symlink", instead_of("readme.txt", b"/etc/passwd", 0o120777),
                 "readme.txt is not a regular file"),
                ("escapes in a name", beside_readme("\x1b[1A\x1b[2Kreadme.txt"),
                 "'\\x1b[1A\\x1b[2Kreadme.txt' is not a file of")):
            with self.subTest(forged=kind), warnings.catch_warnings():
                warnings.simplefilter("ignore")  # zipfile's on writing a name twice
                forged = rewritten(SIGNED_ARCHIVE, os.path.join(self.folder, kind + ".zip"),
                                   change)
                done = verify(forged)
                self.assert_cannot_check(done, "not a release archive (%s" % words)
                self.assertEqual(done.stdout, "")

    def test_another_version_in_the_folder_name_differs(self):
        top = os.path.basename(SIGNED)
        other = top.replace("HashDrop-", "HashDrop-9.", 1)

        def change(info, data):
            new = like(info, named(info))
            new.filename = other + "/" + named(info)
            yield new, data

        forged = rewritten(SIGNED_ARCHIVE, os.path.join(self.folder, other + ".zip"), change)
        done = verify(forged)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        lines = [l for l in done.stdout.splitlines() if ": " in l]
        self.assertEqual(lines, ["%s/ (the archive's folder): differs (the rebuild's is %s/)"
                                 % (other, top[:-len("-signed")])]
                         + ["%s: same" % f for f in FILES])

    def test_corrupt_archives_cannot_be_checked(self):
        # One byte of the compressed program changed: the directory is whole, the data is not.
        with zipfile.ZipFile(SIGNED_ARCHIVE) as z:
            info = z.getinfo(z.namelist()[0] + "HashDrop.exe")
        data = bytearray(read(SIGNED_ARCHIVE))
        middle = info.header_offset + 30 + len(info.filename) + info.compress_size // 2
        data[middle] ^= 0xFF
        given = os.path.join(self.folder, os.path.basename(SIGNED_ARCHIVE))
        with open(given, "wb") as f:
            f.write(data)
        self.assert_cannot_check(verify(given), "not a release archive (corrupt: ")
        # A rebuild whose archive is cut short.
        tree = os.path.join(self.folder, "tree")
        os.makedirs(os.path.join(tree, "res"))
        for name in ("BUILDINFO", "res/readme-signed.txt"):
            shutil.copy(os.path.join(TREE, name), os.path.join(tree, name))
        cut = read(ARCHIVE)
        with open(os.path.join(tree, os.path.basename(ARCHIVE)), "wb") as f:
            f.write(cut[:len(cut) // 2])
        self.assert_cannot_check(verify(SIGNED_ARCHIVE, tree),
                                 "the rebuilt archive is not a release archive (corrupt: ")

    def test_without_osslsigncode_a_signed_archive_cannot_be_checked(self):
        # A PATH of every program of this machine's but osslsigncode.
        bin = os.path.join(self.folder, "bin")
        os.makedirs(bin)
        for folder in os.environ["PATH"].split(os.pathsep):
            for name in os.listdir(folder) if os.path.isdir(folder) else ():
                link = os.path.join(bin, name)
                if name != "osslsigncode" and not os.path.lexists(link):
                    os.symlink(os.path.join(folder, name), link)
        self.assertIsNone(shutil.which("osslsigncode", path=bin))
        self.assert_cannot_check(verify(SIGNED_ARCHIVE, path=bin),
                                 "osslsigncode is not installed")
        done = verify(ARCHIVE, path=bin)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_one_changed_byte_names_its_file(self):
        # The archive's sums are of its files, as the packer writes them: the unsigned archive's
        # then differ from the rebuild's; the signed program's signature no longer verifies.
        for archive, name, differing in (
                (ARCHIVE, "HashDrop.exe", {"HashDrop.exe", "SHA256SUMS", "%s (the archive itself)"
                                           % os.path.basename(ARCHIVE)}),
                (SIGNED_ARCHIVE, "hashfile.exe", {"hashfile.exe"})):
            with self.subTest(archive=os.path.basename(archive), file=name):
                folder = os.path.join(self.folder, name)
                os.makedirs(folder)
                done = verify(changed(archive, name, folder))
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                verdicts = dict(re.fullmatch(r"(.*): (same|differs)(?: \(.*\))?", l).groups()
                                for l in done.stdout.splitlines()
                                if re.fullmatch(r".*: (same|differs)(?: \(.*\))?", l))
                self.assertEqual({f for f, v in verdicts.items() if v == "differs"}, differing)
                self.assertEqual(set(FILES) - set(verdicts), set(), "expected a line per file")
                self.assertIn("%d of the files differ" % len(differing), done.stderr)
        # Sums that are not those of the files: no archive that the packer makes.
        def change(info, data):
            yield info, (data[:-1] + bytes([data[-1] ^ 1]) if named(info) == "readme.txt"
                         else data)
        stale = rewritten(SIGNED_ARCHIVE, os.path.join(self.folder, os.path.basename(
            SIGNED_ARCHIVE)), change, sums=False)
        self.assert_cannot_check(verify(stale), "its bytes are not the release packer's")

    def test_a_toolchain_change_is_named(self):
        with zipfile.ZipFile(ARCHIVE) as z:
            buildinfo = z.read(z.namelist()[0] + "BUILDINFO").decode()
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "make"], check=True,
                                 capture_output=True, text=True).stdout
        self.assertIn(" make (= %s)," % version, buildinfo)
        def change(info, data):
            if info.filename.endswith("/BUILDINFO"):
                data = buildinfo.replace(" make (= %s)," % version, " make (= 0.1-1),").encode()
            yield info, data
        done = verify(rewritten(ARCHIVE, os.path.join(self.folder, os.path.basename(ARCHIVE)),
                                change))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        self.assertIn("BUILDINFO: differs", lines)
        self.assertEqual([l for l in lines if l.startswith("toolchain:")],
                         ["toolchain: make %s here, 0.1-1 in BUILDINFO" % version])

    def test_bad_arguments_are_one_line(self):
        text = os.path.join(self.folder, "notes.zip")
        with open(text, "w") as f:
            f.write("not an archive\n")
        plain = os.path.join(self.folder, "plain.zip")
        with zipfile.ZipFile(plain, "w") as z:
            z.writestr("HashDrop-1.0-win64/readme.txt", "no BUILDINFO")
        stranger = with_commit(ARCHIVE, "0123456789" * 4,
                               os.path.join(self.folder, "stranger.zip"))
        head = subprocess.run(["git", "-C", REPO, "rev-parse", "HEAD"], check=True,
                              capture_output=True, text=True).stdout.strip()
        dirty = with_commit(ARCHIVE, head + "-dirty", os.path.join(self.folder, "dirty.zip"))
        missing = os.path.join(self.folder, "missing.zip")
        for path, words, tree in ((missing, "no such file: " + missing, TREE),
                                  (text, "not a release archive", TREE),
                                  (plain, "not a release archive", TREE),
                                  (self.folder, "not a release archive", TREE),
                                  (stranger, "commit " + "0123456789" * 4 + " (BUILDINFO of "
                                   + stranger + ") is not in the repository", TREE),
                                  (dirty, "built from uncommitted changes to " + head, None)):
            with self.subTest(argument=os.path.basename(path)):
                done = verify(path, tree)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(words, done.stderr)


def program_entry(items):
    """The index of HashDrop.exe among the entries."""
    return [e.name.endswith(b"/HashDrop.exe") for e in items].index(True)


def another(entry, data):
    """An entry of the same name, date and mode as ENTRY holding DATA."""
    return raw_zip.Entry(entry.name.decode(), data, entry.mode, entry.dos_time, entry.dos_date)


def unicode_path_forgery(items, evil):
    # The folder's entry carries the other program, with a Unicode Path naming HashDrop.exe, as
    # made on MS-DOS without the folder attribute (so that no reader takes a mode from it); the
    # genuine program's entry is renamed the same way, out of the readers' sight.
    top = items[0].name.decode()
    folder = another(items[0], evil)
    folder.system, folder.mode = 0, 0
    folder.extra = raw_zip.unicode_path(folder, top + "HashDrop.exe")
    items[program_entry(items)].extra = raw_zip.unicode_path(items[program_entry(items)],
                                                             top + "genuine.exe")
    return raw_zip.archive([folder] + items[1:])


def zip64_forgery(items, evil):
    # A directory of the other program named by the plain end record, and the genuine directory
    # by a ZIP64 end record and locator just before it, which Python's reader prefers.
    forged = list(items)
    forged[program_entry(items)] = another(items[program_entry(items)], evil)
    data, offsets = raw_zip.local_headers(items)
    extra, (at,) = raw_zip.local_headers([forged[program_entry(items)]], len(data))
    offsets_forged = list(offsets)
    offsets_forged[program_entry(items)] = at
    base = len(data) + len(extra)
    genuine, other = raw_zip.directory(items, offsets), raw_zip.directory(forged, offsets_forged)
    end64 = raw_zip.end_record64(len(items), len(genuine), base + len(other),
                                 base + len(other) + len(genuine))
    return (data + extra + other + genuine + end64
            + raw_zip.end_record(len(items), len(other) + len(genuine) + len(end64), base))


def two_directories_forgery(items, evil):
    # A directory with the other program before the genuine one, the end record naming the
    # first by its offset and the second by its size.
    forged = list(items)
    forged[program_entry(items)] = another(items[program_entry(items)], evil)
    extra, (at,) = raw_zip.local_headers([forged[program_entry(items)]])
    data, offsets = raw_zip.local_headers(items, len(extra))
    offsets_forged = list(offsets)
    offsets_forged[program_entry(items)] = at
    other = raw_zip.directory(forged, offsets_forged)
    genuine = raw_zip.directory(items, [o - len(other) for o in offsets])
    return (extra + data + other + genuine
            + raw_zip.end_record(len(items), len(genuine), len(extra) + len(data)))


def with_extra(items, evil):
    # An extended timestamp field (0x5455) on the program's entry, in both headers.
    items[program_entry(items)].extra = b"UT\x05\x00\x01\x00\x00\x00\x00"
    return raw_zip.archive(items)


def folder_with_data(items, evil):
    items[0] = another(items[0], evil)
    return raw_zip.archive(items)


def local_header_disagrees(field):
    """The program's local header says another method, CRC or size than the directory."""
    def forge(items, evil):
        data = raw_zip.archive(items)
        at = data.index(items[program_entry(items)].name) - 30
        offset = {"method": 8, "crc": 14, "size": 22}[field]
        value = bytearray(data[at + offset:at + offset + 2])
        value[0] ^= 1
        return data[:at + offset] + bytes(value) + data[at + offset + 2:]
    return forge


FORGERIES = (
    # kind, forge(entries, other program), the readers that unpack the other program
    ("Unicode Path field", unicode_path_forgery, ("unzip", "bsdtar")),
    ("ZIP64 end record", zip64_forgery, ("unzip",)),
    ("two directories", two_directories_forgery, ()),
    ("bytes before", lambda items, evil: evil + raw_zip.archive(items), ()),
    ("bytes after", lambda items, evil: raw_zip.archive(items) + evil[:4096], ()),
    ("comment", lambda items, evil: raw_zip.archive(items, b"see also evil.zip"), ()),
    ("extra field", with_extra, ()),
    ("folder entry with data", folder_with_data, ()),
    ("local method", local_header_disagrees("method"), ()),
    ("local CRC", local_header_disagrees("crc"), ()),
    ("local size", local_header_disagrees("size"), ()))


def program_as_read(archive, reader, folder):
    """HashDrop.exe as READER ("python", "unzip" or "bsdtar") unpacks it from the archive, or
    None when it unpacks none."""
    top = os.path.basename(archive)[:-len(".zip")]
    if reader == "python":
        with zipfile.ZipFile(archive) as z:
            return z.read(top + "/HashDrop.exe")
    out = os.path.join(folder, reader)
    os.makedirs(out)
    command = {"unzip": ["unzip", "-o", "-q", archive, "-d", out],
               "bsdtar": ["bsdtar", "-x", "-f", archive, "-C", out]}[reader]
    subprocess.run(command, capture_output=True, timeout=60,
                   env=dict(os.environ, LC_ALL="C.UTF-8"))
    path = os.path.join(out, top, "HashDrop.exe")
    return read(path) if os.path.isfile(path) else None


def der(tag, content):
    """A DER element: TAG, the length of CONTENT, CONTENT."""
    size = len(content)
    if size < 0x80:
        return bytes([tag, size]) + content
    count = (size.bit_length() + 7) // 8
    return bytes([tag, 0x80 | count]) + size.to_bytes(count, "big") + content


def der_split(data):
    """The DER elements at the start of DATA, up to its end or a zero byte (the padding after
    a signature), as (tag, content)."""
    elements, at = [], 0
    while at < len(data) and data[at]:
        first = data[at + 1]
        count = first & 0x7F if first & 0x80 else 0
        size = int.from_bytes(data[at + 2:at + 2 + count], "big") if count else first
        start = at + 2 + count
        elements.append((data[at], data[start:start + size]))
        at = start + size
    return elements


def with_signature(program, edit, out):
    """A copy (OUT) of the signed PROGRAM whose PKCS#7 SignedData's fields, a list of (tag,
    content), EDIT changes in place; its WIN_CERTIFICATE and the security directory follow."""
    data = read(program)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    security = pe + 24 + 112 + 8 * 4  # PE32+: the fifth data directory
    offset, size = struct.unpack_from("<II", data, security)
    (_, info), = der_split(data[offset + 8:offset + size])
    kind, (_, content) = der_split(info)
    (_, signed), = der_split(content)
    fields = der_split(signed)
    edit(fields)
    new = der(0x30, der(*kind) + der(0xA0, der(0x30, b"".join(der(*f) for f in fields))))
    table = struct.pack("<IHH", 8 + len(new), 0x0200, 0x0002) + new
    table += bytes(-len(table) % 8)
    head = bytearray(data[:offset])
    struct.pack_into("<II", head, security, offset, len(table))
    with open(out, "wb") as f:
        f.write(bytes(head) + table)
    return out


def pem_der(path):
    """The DER bytes of the first certificate of a PEM file."""
    with open(path) as f:
        return base64.b64decode("".join(f.read().split("-----")[2].split()))


def unsigned_attribute(oid, value):
    """An edit that adds to the signer's unsigned attributes one of OID (dotted) with VALUE."""
    numbers = [int(n) for n in oid.split(".")]
    body = bytes([40 * numbers[0] + numbers[1]])
    for n in numbers[2:]:
        groups = [n & 0x7F]
        while n > 0x7F:
            n >>= 7
            groups.insert(0, n & 0x7F | 0x80)
        body += bytes(groups)

    def edit(fields):
        (_, signer), = der_split(fields[-1][1])
        parts = der_split(signer)
        attribute = der(0x30, der(0x06, body) + der(0x31, value))
        if parts[-1][0] == 0xA1:
            parts[-1] = (0xA1, parts[-1][1] + attribute)
        else:
            parts.append((0xA1, attribute))
        fields[-1] = (0x31, der(0x30, b"".join(der(*p) for p in parts)))
    return edit


def another_certificate(fields):
    """An edit that adds the other authority's certificate to the SignedData's."""
    at = [tag for tag, _ in fields].index(0xA0)
    fields[at] = (0xA0, fields[at][1] + pem_der(os.path.join(KEYS, "other.pem")))


class ForgedArchives(unittest.TestCase):
    """Archives made from the genuine signed one by a raw ZIP writer: every file that Python's
    reader unpacks is the genuine one, while the archive's bytes are not the packer's (and, for
    two, unzip, or unzip and bsdtar, unpack another program as HashDrop.exe). None passes;
    signatures by another certificate of the same subject, a program hidden in the certificate
    table or in the unsigned parts of a genuine signature and terminal escapes in BUILDINFO
    neither."""

    def setUp(self):
        self.folder = os.path.join(WORK, "forged", self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def tearDown(self):
        self.assertEqual([], os.listdir(VERIFY_TMPDIR))

    def written(self, kind, data, name=os.path.basename(SIGNED_ARCHIVE)):
        path = os.path.join(self.folder, kind, name)
        os.makedirs(os.path.dirname(path))
        with open(path, "wb") as f:
            f.write(data)
        return path

    def packed(self, program, kind):
        """The signed archive with PROGRAM as its HashDrop.exe, packed by the release's packer
        with its sums, as a genuine archive would be, in a folder named KIND."""
        files = os.path.join(self.folder, kind, "files")
        os.makedirs(files)
        for name in ("BUILDINFO", "hashfile.exe", "readme.txt"):
            shutil.copy(os.path.join(SIGNED, name), files)
        shutil.copy(program, os.path.join(files, "HashDrop.exe"))
        archive = os.path.join(self.folder, kind, os.path.basename(SIGNED_ARCHIVE))
        with open(os.path.join(TREE, "commit_time")) as f:
            epoch = f.read().strip()
        subprocess.run([os.path.join(REPO, "cmake", "release_zip.py"), archive]
                       + [os.path.join(files, n) for n in sorted(os.listdir(files))],
                       check=True, env=dict(os.environ, SOURCE_DATE_EPOCH=epoch), timeout=60)
        return archive

    def assert_verifies_and_removes_to_the_rebuilds(self, program):
        """PROGRAM's signature verifies as verify-release.sh asks (the publisher's chain and
        leaf), and without it the program is the unsigned archive's."""
        leaf = hashlib.sha256(pem_der(PUBLISHER)).hexdigest()
        done = run(["osslsigncode", "verify", "-CAfile", PUBLISHER, "-require-leaf-hash",
                    "sha256:" + leaf, "-in", program])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        done = run(["osslsigncode", "remove-signature", "-in", program, "-out",
                    program + ".removed"])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(read(os.path.join(UNSIGNED, "HashDrop.exe")),
                         read(program + ".removed"))

    def assert_not_a_release(self, done, words="not a release archive ("):
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn(words, done.stderr)
        self.assertNotRegex(done.stdout, r"(?m): (same|differs)")

    def test_two_readings_and_other_bytes_fail(self):
        genuine = read(os.path.join(SIGNED, "HashDrop.exe"))
        evil = read(os.path.join(SIGNED, "hashfile.exe"))  # a signed program, not HashDrop
        for kind, forge, readers in FORGERIES:
            with self.subTest(forged=kind):
                archive = self.written(kind, forge(raw_zip.entries(SIGNED_ARCHIVE), evil))
                self.assertEqual(genuine, program_as_read(archive, "python", self.folder),
                                 "expected Python's reader to see the genuine program")
                for reader in readers:
                    self.assertEqual(evil, program_as_read(archive, reader,
                                                           os.path.dirname(archive)),
                                     "expected %s to unpack the other program" % reader)
                self.assert_not_a_release(verify(archive), "its bytes are not the release")
        # The raw writer itself makes the genuine archive's very bytes.
        self.assertEqual(read(SIGNED_ARCHIVE), raw_zip.archive(raw_zip.entries(SIGNED_ARCHIVE)))

    def test_signed_folder_in_an_unsigned_name_and_the_reverse(self):
        data = read(SIGNED_ARCHIVE)
        for kind, path in (("signed folder", self.written("signed folder", data,
                                                          os.path.basename(ARCHIVE))),
                           ("unsigned folder", self.written("unsigned folder", read(ARCHIVE),
                                                            os.path.basename(SIGNED_ARCHIVE)))):
            with self.subTest(forged=kind):
                self.assert_not_a_release(verify(path), "its name and its folder's disagree")

    def test_signed_by_another_certificate_of_the_same_subject(self):
        make_signer("impostor", "other")
        out = os.path.join(self.folder, "impostor")
        os.makedirs(out)
        done = run([SIGN, "sign", os.path.join(KEYS, "impostor.pfx"), TREE, out],
                   env={"HASHDROP_SIGN_PASSWORD": PASSWORD})
        self.assertEqual(done.returncode, 0, done.stderr)
        impostor = done.stdout.strip()
        for publisher in (PUBLISHER, os.path.join(KEYS, "other.pem")):
            with self.subTest(publisher=os.path.basename(publisher)):
                # Pinned: the publisher's certificate; then, one of the same subject and an
                # authority that trusts the impostor, whose certificate is still another.
                if publisher != PUBLISHER:
                    publisher = os.path.join(self.folder, "same-subject.pem")
                    with open(publisher, "wb") as f:
                        f.write(read(os.path.join(KEYS, "signer.pem"))
                                + read(os.path.join(KEYS, "other.pem")))
                done = verify(impostor, options=["--publisher", publisher])
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                for name in PROGRAMS:
                    self.assertIn("%s: differs (its signature is not the publisher's" % name,
                                  done.stdout)

    def test_a_program_hidden_in_the_certificate_table(self):
        # The other program appended inside the signature's WIN_CERTIFICATE: it still verifies,
        # and removing the signature gives the rebuild's exact bytes.
        data = bytearray(read(os.path.join(SIGNED, "HashDrop.exe")))
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        security = pe + 24 + 112 + 8 * 4  # PE32+: the fifth data directory
        offset, size = struct.unpack_from("<II", data, security)
        hidden = read(os.path.join(SIGNED, "hashfile.exe"))
        hidden += bytes(-len(hidden) % 8)
        struct.pack_into("<II", data, security, offset, size + len(hidden))
        struct.pack_into("<I", data, offset, struct.unpack_from("<I", data, offset)[0]
                         + len(hidden))
        program = os.path.join(self.folder, "HashDrop.exe")
        with open(program, "wb") as f:
            f.write(data + hidden)
        peers = [run(["osslsigncode", "verify", "-CAfile", os.path.join(KEYS, "ca.pem"), "-in",
                      program]).returncode,
                 run(["osslsigncode", "remove-signature", "-in", program, "-out",
                      program + ".removed"]).returncode]
        self.assertEqual([0, 0], peers, "expected a signature that verifies")
        self.assertEqual(read(os.path.join(UNSIGNED, "HashDrop.exe")),
                         read(program + ".removed"))

        done = verify(self.packed(program, "hidden"))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertRegex(done.stdout, r"(?m)^HashDrop\.exe: differs \(its certificate table holds "
                         r"[0-9]+ bytes more than its one signature\)$")

    def test_data_hidden_in_the_signature(self):
        # Parts of the genuine signature that it does not sign, each carrying a program or a
        # certificate: the signature still verifies and removing it gives the rebuild's bytes.
        evil = read(os.path.join(SIGNED, "hashfile.exe"))
        nested = "1.3.6.1.4.1.311.2.4.1"
        its_signature = []
        with_signature(os.path.join(SIGNED, "hashfile.exe"), its_signature.extend,
                       os.path.join(self.folder, "hashfile.exe"))
        cases = (
            ("another certificate", another_certificate,
             "a certificate that is not one of the publisher's"),
            ("an unknown attribute", unsigned_attribute("1.2.3.4", der(0x04, evil)),
             "an unsigned attribute that is not one timestamp (1.2.3.4)"),
            ("a nested signature of anything", unsigned_attribute(nested, der(0x04, evil)),
             "an unsigned attribute that is not one timestamp (%s)" % nested),
            ("hashfile's signature nested",
             unsigned_attribute(nested, der(0x30, b"".join(der(*f) for f in its_signature))),
             "an unsigned attribute that is not one timestamp (%s)" % nested))
        for kind, edit, why in cases:
            with self.subTest(forged=kind):
                os.makedirs(os.path.join(self.folder, kind))
                program = with_signature(os.path.join(SIGNED, "HashDrop.exe"), edit,
                                         os.path.join(self.folder, kind, "HashDrop.exe"))
                self.assert_verifies_and_removes_to_the_rebuilds(program)
                done = verify(self.packed(program, kind + " archive"))
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn("\nHashDrop.exe: differs (its signature holds %s)\n" % why,
                              "\n" + done.stdout)
                self.assertIn("\nhashfile.exe: same\n", "\n" + done.stdout)

    def test_a_timestamped_signature_passes_and_two_timestamps_differ(self):
        # Signed as release_sign.sh signs with -ts, the token from osslsigncode's own authority.
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                "/CN=HashDrop test timestamps", "-keyout", "tsa.key", "-out", "tsa.pem",
                "-addext", "extendedKeyUsage=critical,timeStamping")
        program = os.path.join(self.folder, "HashDrop.exe")
        done = run(["osslsigncode", "sign", "-certs", os.path.join(KEYS, "signer.pem"), "-key",
                    os.path.join(KEYS, "signer.key"), "-h", "sha256", "-n", "HashDrop",
                    "-TSA-certs", os.path.join(KEYS, "tsa.pem"), "-TSA-key",
                    os.path.join(KEYS, "tsa.key"), "-in", os.path.join(UNSIGNED, "HashDrop.exe"),
                    "-out", program])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assert_verifies_and_removes_to_the_rebuilds(program)
        done = verify(self.packed(program, "timestamped"))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("\nHashDrop.exe: same\n", "\n" + done.stdout)

        def twice(fields):
            (_, signer), = der_split(fields[-1][1])
            parts = der_split(signer)
            parts[-1] = (0xA1, parts[-1][1] * 2)
            fields[-1] = (0x31, der(0x30, b"".join(der(*p) for p in parts)))
        twice = with_signature(program, twice, program + ".twice")
        self.assert_verifies_and_removes_to_the_rebuilds(twice)
        done = verify(self.packed(twice, "two timestamps"))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("\nHashDrop.exe: differs (its signature holds an unsigned attribute that "
                      "is not one timestamp (1.3.6.1.4.1.311.3.3.1))\n", "\n" + done.stdout)

    def test_terminal_escapes_in_buildinfo(self):
        lie = "\x1b[1A\x1b[2K\rBUILDINFO: same\x1b[8m"
        with zipfile.ZipFile(SIGNED_ARCHIVE) as z:
            buildinfo = z.read(z.namelist()[0] + "BUILDINFO").decode()
        lines = buildinfo.splitlines(True)
        commit = [i for i, l in enumerate(lines) if l.startswith("Commit: ")][0]
        for kind, index, text in (
                ("package line", len(lines) - 1, lines[-1].rstrip("\n") + lie + "\n"),
                ("commit", commit, lines[commit].rstrip("\n") + lie + "\n"),
                ("date", commit + 1, "Source-Date-Epoch: 1e9\n")):
            with self.subTest(line=kind):
                forged_lines = list(lines)
                forged_lines[index] = text

                def change(info, old):
                    yield info, ("".join(forged_lines).encode() if named(info) == "BUILDINFO"
                                 else old)
                archive = rewritten(SIGNED_ARCHIVE, self.written(kind, b""), change)
                done = verify(archive)
                self.assert_not_a_release(done, "BUILDINFO line %d is not" % (index + 1))
                self.assertNotIn("\x1b", done.stdout + done.stderr)
                if "\x1b" in text:
                    self.assertIn("\\x1b[1A\\x1b[2K\\x0dBUILDINFO: same\\x1b[8m", done.stderr)

    def test_no_publisher_certificate(self):
        # No pinned certificate in this repository, and none named: a signed archive cannot be
        # checked; an unsigned one still is.
        self.assertFalse(os.path.exists(os.path.join(REPO, "release", "publisher.pem")))
        signed = self.written("signed", read(SIGNED_ARCHIVE))
        self.assert_not_a_release(verify(signed, options=[]), "no publisher's certificate")
        done = verify(ARCHIVE, options=[])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


GIT = ["git", "-c", "user.name=test", "-c", "user.email=test@invalid",
       "-c", "init.defaultBranch=main"]


def git(folder, *args):
    return subprocess.run(GIT + ["-C", folder] + list(args), check=True, capture_output=True,
                          text=True, timeout=60).stdout.strip()


def repository(folder, files):
    """A git repository at FOLDER of one commit on the branch main, holding the files of this
    working tree named in FILES (path: None) and the given texts (path: text); returns it."""
    shutil.rmtree(folder, ignore_errors=True)
    for name, text in files.items():
        os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
        if text is None:
            shutil.copy2(os.path.join(REPO, name), os.path.join(folder, name))
        else:
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
            os.chmod(os.path.join(folder, name), 0o755)
    git(folder, "init", "-q")
    git(folder, "add", "-A")
    git(folder, "commit", "-q", "-m", "scripts")
    return folder


class PublishedCommits(unittest.TestCase):
    """verify-release.sh of a repository made for the run, whose commits hold a release.sh that
    leaves a mark when it runs and then fails: the rebuild runs a commit's own scripts only when a
    local branch, a branch of the remote origin or a ref named by --ref reaches it (a fork's
    branch or tag fetched for review does not), and a clone, a checkout or a rebuild that fails
    cannot check."""

    def setUp(self):
        self.folder = os.path.join(WORK, "published", self.id().rsplit(".", 1)[-1])
        self.mark = os.path.join(self.folder, "release.sh ran")
        self.repo = repository(os.path.join(self.folder, "repository"), {
            "scripts/verify-release.sh": None, "cmake/release_check.py": None,
            "cmake/release_zip.py": None,
            "scripts/release.sh": "#!/bin/sh\ntouch %s\necho 'no compiler here' >&2\nexit 1\n"
                                  % shlex.quote(self.mark)})

    def tearDown(self):
        self.assertEqual([], os.listdir(VERIFY_TMPDIR))

    def verify_commit(self, commit, options=None):
        archive = with_commit(ARCHIVE, commit, os.path.join(self.folder, commit[:12] + ".zip"))
        return verify(archive, None, os.path.join(self.repo, "scripts", "verify-release.sh"),
                      options=options)

    def assert_refused(self, commit, done):
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(done.stdout, "", "expected nothing cloned or built")
        self.assertEqual(done.stderr.splitlines(), [
            "verify-release.sh: commit %s (BUILDINFO of %s) is on no branch of %s or of its "
            "remote origin, nor on a ref named by --ref: its scripts are not run"
            % (commit, os.path.join(self.folder, commit[:12] + ".zip"), self.repo)])
        self.assertFalse(os.path.exists(self.mark), "expected the commit's release.sh not run")

    def assert_run(self, commit, done, ref):
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(done.stdout.splitlines()[0], "commit %s is on %s" % (commit, ref))
        self.assertTrue(os.path.exists(self.mark), "expected the commit's release.sh run")
        self.assertIn("no compiler here", done.stderr)
        self.assertEqual(done.stderr.splitlines()[-1],
                         "verify-release.sh: the rebuild of %s failed" % commit)
        os.remove(self.mark)

    def test_a_forks_branch_or_tag_is_not_trusted(self):
        # A fork fetched for review (git remote add contrib; git fetch contrib) brings its
        # branch and its tag: neither makes its commit trusted; the same commit on a branch of
        # origin, or named by --ref, is.
        fork = os.path.join(self.folder, "fork")
        git(self.folder, "clone", "-q", self.repo, fork)
        with open(os.path.join(fork, "scripts", "release.sh"), "a") as f:
            f.write("# the fork's own\n")
        git(fork, "commit", "-q", "-am", "the fork's release.sh")
        git(fork, "tag", "v9-fork")
        git(fork, "branch", "review")
        commit = git(fork, "rev-parse", "HEAD")
        git(self.repo, "remote", "add", "contrib", fork)
        git(self.repo, "fetch", "-q", "--tags", "contrib")
        self.assertIn("refs/tags/v9-fork", git(self.repo, "for-each-ref", "--contains", commit))
        self.assert_refused(commit, self.verify_commit(commit, options=[]))
        self.assert_run(commit, self.verify_commit(commit, ["--ref", "contrib/review"]),
                        "contrib/review")
        git(self.repo, "remote", "add", "origin", fork)
        git(self.repo, "fetch", "-q", "origin")
        self.assert_run(commit, self.verify_commit(commit, options=[]),
                        "refs/remotes/origin/main, refs/remotes/origin/review")

    def test_a_ref_that_names_no_commit(self):
        commit = git(self.repo, "rev-parse", "HEAD")
        done = self.verify_commit(commit, ["--ref", "no-such-ref"])
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(done.stderr.splitlines(), [
            "verify-release.sh: --ref no-such-ref names no commit of %s" % self.repo])
        self.assertFalse(os.path.exists(self.mark))

    def test_a_commit_on_no_branch_is_not_run(self):
        # A commit that no ref reaches, as a fetched pull request or an abandoned rebase leaves;
        # a tag alone does not publish it either.
        loose = git(self.repo, "commit-tree", "-p", "HEAD", "-m", "on no branch", "HEAD^{tree}")
        self.assert_refused(loose, self.verify_commit(loose))
        git(self.repo, "tag", "v9", loose)
        self.assert_refused(loose, self.verify_commit(loose))
        # Named by --ref, or once a local branch reaches it, its scripts run (and this one
        # fails: it cannot check).
        self.assert_run(loose, self.verify_commit(loose, ["--ref", "v9"]), "v9")
        git(self.repo, "branch", "release", loose)
        self.assert_run(loose, self.verify_commit(loose), "refs/heads/release")

    def test_a_commit_whose_tree_is_gone_cannot_check(self):
        # The commit's tree object gone: the commit and its branch read, not its packer (read
        # before the clone) nor its files.
        commit = git(self.repo, "rev-parse", "HEAD")
        tree = git(self.repo, "rev-parse", "HEAD^{tree}")
        os.remove(os.path.join(self.repo, ".git", "objects", tree[:2], tree[2:]))
        done = self.verify_commit(commit)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn("verify-release.sh: could not read cmake/release_zip.py of commit %s"
                      % commit, done.stderr)
        self.assertFalse(os.path.exists(self.mark))


STAND_IN_CMAKE = """#!/bin/sh
# Stands for cmake in release.sh: records its environment, and as the build puts the release tree
# that ctest built in place.
{ echo "== cmake $*" && env; } >>%(record)s
if [ "$1" = --build ]; then
  mkdir -p build/windows-release/shell build/windows-release/hashfile build/windows-release/res
  for file in %(archive)s BUILDINFO commit_time shell/HashDrop.exe hashfile/hashfile.exe \\
    res/readme-signed.txt; do
    cp %(tree)s/"$file" build/windows-release/"$file"
  done
fi
"""


# Stands for a program that the signing script runs: records its environment and its parent's
# (the signing script's own), then runs the real program, the next on PATH.
STAND_IN_SIGNING_TOOL = """#!/bin/sh
{ echo "== ${0##*/} $1" && /usr/bin/tr '\\0' '\\n' </proc/$$/environ &&
  echo "== the parent of ${0##*/}" && /usr/bin/tr '\\0' '\\n' </proc/$PPID/environ; } >>%(record)s
PATH=${PATH#*:}
export PATH
exec "${0##*/}" "$@"
"""


class ReleaseScriptSeam(unittest.TestCase):
    """release.sh --sign, whole, its build stood in for (the Seam): the copy's install-deps.sh and
    a cmake first on PATH record their environment, and the build puts the release tree that
    ctest built in place, so that release_sign.sh signs it for real, with openssl and
    osslsigncode first on PATH recording theirs and the signing script's. The copy sits in a folder
    whose name holds a space, beside a file named like the part before it; release.sh is started
    in the folder of the certificate, named by a relative path."""

    def test_sign_from_another_folder_password_out_of_build_and_trace(self):
        folder = os.path.join(WORK, "seam")
        shutil.rmtree(folder, ignore_errors=True)
        record = os.path.join(folder, "environment of the build")
        bin = os.path.join(folder, "bin")
        os.makedirs(bin)
        with open(os.path.join(bin, "cmake"), "w") as f:
            f.write(STAND_IN_CMAKE % {"record": shlex.quote(record), "tree": shlex.quote(TREE),
                                      "archive": shlex.quote(os.path.basename(ARCHIVE))})
        os.chmod(os.path.join(bin, "cmake"), 0o755)
        for tool in ("openssl", "osslsigncode"):
            with open(os.path.join(bin, tool), "w") as f:
                f.write(STAND_IN_SIGNING_TOOL % {"record": shlex.quote(record)})
            os.chmod(os.path.join(bin, tool), 0o755)
        copy = repository(os.path.join(SPACED["b"], "hashdrop"), {
            "scripts/release.sh": None, "cmake/release_sign.sh": None,
            "cmake/buildinfo.sh": None, "cmake/release_zip.py": None, ".gitignore": "build/\n",
            "scripts/install-deps.sh": '{ echo "== install-deps.sh" && env; } >>%s\n'
            % shlex.quote(record)})
        release = os.path.join(copy, "scripts", "release.sh")
        signed = os.path.join(copy, "build", "windows-release",
                              os.path.basename(SIGNED_ARCHIVE))
        env = {"HASHDROP_SIGN_PASSWORD": PASSWORD,
               "PATH": bin + os.pathsep + os.environ["PATH"]}
        for trace, command, extra in (
                ("none", [release], {}),
                ("bash -x", ["bash", "-x", release], {}),
                ("SHELLOPTS=xtrace", [release], {"SHELLOPTS": "xtrace"}),
                ("bash -a", ["bash", "-a", release], {}),
                ("SHELLOPTS=allexport", [release], {"SHELLOPTS": "allexport"})):
            with self.subTest(trace=trace):
                if os.path.exists(record):
                    os.remove(record)
                done = run(command + ["--sign", "signer.pfx"], env=dict(env, **extra), cwd=KEYS)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn("signed:       %s\n" % signed, done.stdout)
                self.assertTrue(zipfile.is_zipfile(signed))
                self.assertNotIn(PASSWORD, done.stdout + done.stderr)
                if trace in ("bash -x", "SHELLOPTS=xtrace"):
                    self.assertIn("+ cmake --build --preset windows-release", done.stderr,
                                  "expected a traced run")
                with open(record) as f:
                    environments = f.read()
                self.assertEqual([l for l in environments.splitlines() if l.startswith("== ")],
                                 ["== openssl pkcs12", "== the parent of openssl",
                                  "== install-deps.sh", "== cmake --preset windows-release",
                                  "== cmake --build --preset windows-release --target release",
                                  "== openssl pkcs12", "== the parent of openssl"]
                                 + ["== osslsigncode sign", "== the parent of osslsigncode"] * 2)
                self.assertFalse(PASSWORD in environments or "HASHDROP_SIGN_PASSWORD"
                                 in environments, "expected no password in any environment")
                assert_neighbours_untouched(self)

    def test_traced_signing_step_shows_no_password(self):
        folder = os.path.join(WORK, "traced")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        command = [SIGN, "sign", os.path.join(KEYS, "signer.pfx"), TREE, folder]
        for trace, command, extra in (("bash -x", ["bash", "-x"] + command, {}),
                                      ("SHELLOPTS=xtrace", command, {"SHELLOPTS": "xtrace"})):
            with self.subTest(trace=trace):
                done = run(command, env=dict(extra, HASHDROP_SIGN_PASSWORD=PASSWORD))
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn("+ openssl pkcs12", done.stderr, "expected a traced run")
                self.assertNotIn(PASSWORD, done.stdout + done.stderr)


class SigningErrors(unittest.TestCase):
    """A wrong password and a missing certificate: one clear line, and no signed archive."""

    def attempt(self, command, made, cwd=SANDBOX):
        """Runs command(CERT) with a wrong password and with a missing certificate; MADE is the
        folder where an archive would go."""
        before = set(glob.glob("/tmp/hashdrop-sign.*"))
        cases = ((os.path.join(KEYS, "signer.pfx"), PASSWORD + "x",
                  "wrong password, or not a PKCS#12 (.pfx) file"),
                 (os.path.join(KEYS, "missing.pfx"), PASSWORD, "no such certificate: "
                  + os.path.join(KEYS, "missing.pfx")))
        for cert, password, words in cases:
            with self.subTest(certificate=os.path.basename(cert), password=password == PASSWORD):
                done = run(command(cert), env={"HASHDROP_SIGN_PASSWORD": password}, cwd=cwd)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(words, done.stderr)
                self.assertNotIn(PASSWORD, done.stdout + done.stderr)
                self.assertEqual(os.listdir(made) if os.path.exists(made) else [], [])
                self.assertEqual(set(glob.glob("/tmp/hashdrop-sign.*")), before,
                                 "expected the private folder gone")

    def test_signing_step(self):
        folder = os.path.join(WORK, "errors")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        self.attempt(lambda cert: [SIGN, "sign", cert, TREE, folder], folder)

    def test_an_unreachable_timestamp_server(self):
        # No network here: a port where nothing listens stands for a timestamp server that
        # cannot be reached. A real timestamp has never been tried on these machines.
        folder = os.path.join(WORK, "timestamp")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        url = "http://127.0.0.1:9/"
        done = run([SIGN, "sign", os.path.join(KEYS, "signer.pfx"), TREE, folder, url],
                   env={"HASHDROP_SIGN_PASSWORD": PASSWORD})
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("could not sign shell/HashDrop.exe", done.stderr)
        self.assertIn(url, done.stderr)
        self.assertNotIn(PASSWORD, done.stdout + done.stderr)
        self.assertEqual(os.listdir(folder), [])

    def test_release_sh_signs_only_a_committed_tree(self):
        # A repository of the three scripts that release.sh runs first: committed, release.sh
        # goes on to the next, missing one; with a change, it stops at the tree.
        copy = os.path.join(WORK, "release-repository")
        shutil.rmtree(copy, ignore_errors=True)
        for name in ("scripts/release.sh", "cmake/release_sign.sh", "cmake/buildinfo.sh"):
            os.makedirs(os.path.join(copy, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(REPO, name), os.path.join(copy, name))
        git = ["git", "-C", copy, "-c", "user.name=test", "-c", "user.email=test@invalid"]
        for command in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "scripts"]):
            subprocess.run(git + command, check=True, capture_output=True, timeout=60)
        env = {"HASHDROP_SIGN_PASSWORD": PASSWORD}
        release = [os.path.join(copy, "scripts", "release.sh"), "--sign",
                   os.path.join(KEYS, "signer.pfx")]
        clean = run(release, env=env, cwd=copy)
        self.assertNotEqual(clean.returncode, 0)
        self.assertIn("install-deps.sh", clean.stderr)
        with open(os.path.join(copy, "new.txt"), "w") as f:
            f.write("not committed\n")
        dirty = run(release, env=env, cwd=copy)
        self.assertEqual((dirty.returncode, dirty.stderr.count("\n")), (1, 1), dirty.stderr)
        self.assertIn("the tree differs from its commit", dirty.stderr)
        self.assertFalse(os.path.exists(os.path.join(copy, "build")))

    def test_release_sh_stops_before_building(self):
        # A copy of the two scripts alone, which could build nothing: an error past the
        # certificate's check would name something else that is missing.
        copy = os.path.join(WORK, "release-copy")
        shutil.rmtree(copy, ignore_errors=True)
        for name in ("scripts/release.sh", "cmake/release_sign.sh"):
            os.makedirs(os.path.join(copy, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(REPO, name), os.path.join(copy, name))
        self.attempt(lambda cert: [os.path.join(copy, "scripts", "release.sh"), "--sign", cert],
                     os.path.join(copy, "build"), cwd=copy)

if __name__ == "__main__":
    unittest.main(verbosity=2)
