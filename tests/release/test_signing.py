"""The signed release and its checks, with a throwaway certificate authority and code-signing
certificate made by openssl for this run (never kept): the release tree's programs are signed by
release/sign.sh as release/release.sh --sign signs them; the signatures verify against that
authority; without them the programs are the unsigned archive's, byte for byte; the signed
programs run under Wine; release/verify-release.sh, in a repository that publishes this commit
as its version's release (origin's branch, the tag, the committed signatures), passes both
archives (the signed one against this run's certificate as the publisher's), names the file that
one changed byte breaks, refuses forged archives (among them archives that unzip reads otherwise
than Python, written byte by byte by raw_zip.py), corrupt and unbounded ones, programs that are
not the rebuild's with the committed signature (other bytes hidden anywhere in or around a
genuine signature, or signed by another certificate), committed signatures that hold more than
signing writes, escapes in BUILDINFO and in the archive's name, another version or date, refs
that are not trusted (tags over branch names, pull requests, forks), the caller's environment,
and says when it cannot check; release.sh --sign keeps the password from the environment of every program that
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
import json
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
SIGN = os.path.join(REPO, "release", "sign.sh")
# The release's tools of this working tree, as a published repository holds them.
TOOLS = ("release/verify-release.sh", "release/check.py", "release/pack.py")
ORIGIN = "https://example.invalid/hashdrop.git"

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
SIGNATURES = os.path.join(WORK, "signatures")  # what release.sh --sign writes for the maintainer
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
                    "-certfile", authority + ".pem",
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


def buildinfo_fields(archive):
    """The commit (without -dirty), source date and version that the archive's BUILDINFO names."""
    with zipfile.ZipFile(archive) as z:
        text = z.read(z.namelist()[0] + "BUILDINFO").decode()
    fields = dict(l.split(": ", 1) for l in text.splitlines() if ": " in l)
    return fields["Commit"].replace("-dirty", ""), fields["Source-Date-Epoch"], fields["Version"]


def publish(folder, signatures=None, commit=None, tag=True):
    """A repository at FOLDER that publishes COMMIT (the release tree's) as its version's
    release, as a user's clone of the project shows it: origin (ORIGIN) has the branch main,
    the commit and, after it, SIGNATURES (name: bytes; by default those that release.sh --sign
    wrote) in release/signatures/<version>/; the tag v<version> names the commit (with TAG).
    Its working tree holds this working tree's release tools, and no publisher's certificate.
    Returns the folder."""
    commit = commit or buildinfo_fields(ARCHIVE)[0]
    version = buildinfo_fields(ARCHIVE)[2]
    if signatures is None:
        signatures = {name: read(os.path.join(SIGNATURES, name + ".sig")) for name in PROGRAMS}
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    git(folder, "init", "-q")
    common = subprocess.run(["git", "-C", REPO, "rev-parse", "--path-format=absolute",
                             "--git-common-dir"], check=True, capture_output=True,
                            text=True).stdout.strip()
    with open(os.path.join(folder, ".git", "objects", "info", "alternates"), "w") as f:
        f.write(os.path.join(common, "objects") + "\n")
    git(folder, "remote", "add", "origin", ORIGIN)
    tip = commit
    if signatures:
        index = dict(os.environ, GIT_INDEX_FILE=os.path.join(folder, ".git", "sig-index"))
        subprocess.run(GIT + ["-C", folder, "read-tree", commit], check=True, env=index)
        for name, data in signatures.items():
            blob = subprocess.run(GIT + ["-C", folder, "hash-object", "-w", "--stdin"],
                                  input=data, check=True, capture_output=True).stdout
            subprocess.run(GIT + ["-C", folder, "update-index", "--add", "--cacheinfo",
                                  "100644,%s,release/signatures/%s/%s.sig"
                                  % (blob.decode().strip(), version, name)],
                           check=True, env=index)
        tree = subprocess.run(GIT + ["-C", folder, "write-tree"], check=True, env=index,
                              capture_output=True, text=True).stdout.strip()
        tip = git(folder, "commit-tree", "-p", commit, "-m", "The signatures", tree)
    git(folder, "update-ref", "refs/remotes/origin/main", tip)
    if tag:
        git(folder, "tag", "v" + version, commit)
    for name in TOOLS:
        os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
        shutil.copy2(os.path.join(REPO, name), os.path.join(folder, name))
    return folder


def setUpModule():
    global SIGNED, UNSIGNED, PUBLISHED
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
                  os.path.dirname(SIGNED_ARCHIVE), "", SIGNATURES],
                 env={"HASHDROP_SIGN_PASSWORD": PASSWORD})
    if signed.returncode != 0:
        raise AssertionError("expected the signing to succeed, got %d: %s"
                             % (signed.returncode, signed.stderr))
    SIGNED = unpack(SIGNED_ARCHIVE, os.path.join(WORK, "signed"))
    UNSIGNED = unpack(ARCHIVE, os.path.join(WORK, "unsigned"))
    PUBLISHED = publish(os.path.join(WORK, "published repository"))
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


def verify(archive, tree=TREE, script=None, path=None, options=None, env=None):
    """Runs verify-release.sh (by default the published repository's) on the archive, against
    TREE (None: a clone and a rebuild), its scratch folder in VERIFY_TMPDIR, a folder whose name
    holds a space and a `*`; OPTIONS before the archive (by default, this run's certificate as
    the publisher's); ENV added to the environment."""
    script = script or os.path.join(PUBLISHED, "release", "verify-release.sh")
    env = dict({k: v for k, v in os.environ.items() if k != "HASHDROP_VERIFY_TREE"}, **(env or {}))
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


def packed_as_released(files, archive, epoch):
    """ARCHIVE packed from FILES (name: bytes) by the release's packer under EPOCH, as the
    release build packs it."""
    folder = archive + ".files"
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    subprocess.run([os.path.join(REPO, "release", "pack.py"), archive]
                   + [os.path.join(folder, n) for n in sorted(files)], check=True, timeout=60,
                   env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
    shutil.rmtree(folder)
    return archive


def with_commit(archive, commit, copy, epoch=None, version=None):
    """A copy of the archive whose BUILDINFO names another commit (and source date, and
    version), packed as the release packs it."""
    with zipfile.ZipFile(archive) as z:
        files = {named(i): z.read(i) for i in z.infolist()
                 if not i.is_dir() and named(i) != "SHA256SUMS"}
    epoch = epoch or buildinfo_fields(archive)[1]
    lines = []
    for l in files["BUILDINFO"].splitlines(True):
        if l.startswith(b"Commit: "):
            l = b"Commit: %s\n" % commit.encode()
        elif l.startswith(b"Source-Date-Epoch: "):
            l = b"Source-Date-Epoch: %s\n" % str(epoch).encode()
        elif l.startswith(b"Version: ") and version:
            l = b"Version: %s\n" % version.encode()
        lines.append(l)
    files["BUILDINFO"] = b"".join(lines)
    return packed_as_released(files, copy, epoch)


def verdicts(done):
    """The lines "NAME: same" and "NAME: differs (...)" of a run, in order."""
    return [l for l in done.stdout.splitlines()
            if re.fullmatch(r".*: (same|differs)(?: \(.*\))?", l)]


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
        commit, epoch, version = buildinfo_fields(ARCHIVE)
        date = subprocess.run(["date", "-u", "-d", "@" + epoch, "+%Y-%m-%d %H:%M:%S UTC"],
                              check=True, capture_output=True, text=True).stdout.strip()
        for archive, extra, head in (
                (ARCHIVE, ["%s (the archive itself): same" % os.path.basename(ARCHIVE)], []),
                (SIGNED_ARCHIVE, [], ["signatures: release/signatures/%s/ of "
                                      "refs/remotes/origin/main" % version])):
            with self.subTest(archive=os.path.basename(archive)):
                done = verify(archive)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertEqual(verdicts(done), ["%s: same" % f for f in FILES] + extra)
                # What was trusted, by full name and origin's URL, and the release named.
                self.assertEqual(done.stdout.splitlines()[:3 + len(head)], [
                    "archive: %s, version %s%s" % (os.path.basename(archive), version,
                                                   ", signed" if head else ""),
                    "trusted: refs/remotes/origin/main of origin, " + ORIGIN,
                    "commit %s, tagged v%s, of %s" % (commit, version, date)] + head)

    def test_forged_signed_archives_are_refused_before_unpacking(self):
        def tampered(info, data):
            if named(info) == "HashDrop.exe":
                # A tampered program first: readers that keep the first of two entries (unzip -n)
                # unpack it, those that keep the last (Python) the genuine one after it.
                yield info, data[:-1] + bytes([data[-1] ^ 1])
            yield info, data

        def instead_of_readme(name, mode=None, data=b"extra\n"):
            def change(info, old):
                yield (like(info, name, mode), data) if named(info) == "readme.txt" \
                    else (info, old)
            return change

        def duplicate_for_hashfile(info, data):
            if named(info) == "HashDrop.exe":
                yield info, data[:-1] + bytes([data[-1] ^ 1])
            if named(info) != "hashfile.exe":
                yield info, data

        def instead_of(file, data, mode=None):
            def change(info, old):
                yield (like(info, file, mode), data) if named(info) == file else (info, old)
            return change

        with zipfile.ZipFile(SIGNED_ARCHIVE) as z:
            program = z.read(z.namelist()[0] + "HashDrop.exe")
        for kind, change, words in (
                ("duplicate", tampered, "it holds 7 entries, more than the release's 6"),
                ("duplicate instead of hashfile.exe", duplicate_for_hashfile,
                 "HashDrop.exe appears twice"),
                ("dot-file", instead_of_readme(".readme.txt"), "'.readme.txt' is not a file of"),
                ("subfolder", instead_of_readme("docs/readme.txt"),
                 "'docs/readme.txt' is not a file"),
                ("empty subfolder", instead_of_readme("docs/", 0o40755, b""),
                 "'docs/' is not a file"),
                ("oversized", instead_of("HashDrop.exe", program + bytes(17 << 20)),
                 "HashDrop.exe is larger than 16 MiB"),
                ("symlink", instead_of("readme.txt", b"/etc/passwd", 0o120777),
                 "readme.txt is not a regular file"),
                ("escapes in a name", instead_of_readme("\x1b[1A\x1b[2Kreadme.txt"),
                 "'\\x1b[1A\\x1b[2Kreadme.txt' is not a file of")):
            with self.subTest(forged=kind), warnings.catch_warnings():
                warnings.simplefilter("ignore")  # zipfile's on writing a name twice
                os.makedirs(os.path.join(self.folder, kind))
                forged = rewritten(SIGNED_ARCHIVE, os.path.join(
                    self.folder, kind, os.path.basename(SIGNED_ARCHIVE)), change)
                done = verify(forged)
                self.assert_cannot_check(done, "not a release archive (%s" % words)
                self.assertEqual(done.stdout, "")

    def test_the_version_of_the_name_the_folder_and_buildinfo_is_one(self):
        # The genuine archive renamed as another release; its folder renamed too; then
        # BUILDINFO too, whose version no tag releases.
        top = os.path.basename(SIGNED)
        other = top.replace("HashDrop-1", "HashDrop-2", 1)
        self.assertNotEqual(top, other)
        renamed = os.path.join(self.folder, "renamed", other + ".zip")
        os.makedirs(os.path.dirname(renamed))
        shutil.copy(SIGNED_ARCHIVE, renamed)
        self.assert_cannot_check(verify(renamed), "not a release archive (its folder %s/ is not "
                                 "named as the archive)" % top)

        def change(info, data):
            new = like(info, named(info))
            new.filename = other + "/" + named(info)
            yield new, data
        forged = rewritten(SIGNED_ARCHIVE, os.path.join(self.folder, other + ".zip"), change)
        version = buildinfo_fields(ARCHIVE)[2]
        other_version = other[len("HashDrop-"):-len("-win64-signed")]
        self.assert_cannot_check(verify(forged), "not a release archive (its BUILDINFO's "
                                 "version is %s, its name's %s)" % (version, other_version))
        commit = buildinfo_fields(ARCHIVE)[0]
        os.makedirs(os.path.join(self.folder, "relabelled"))
        relabelled = with_commit(forged, commit, os.path.join(self.folder, "relabelled",
                                                              other + ".zip"),
                                 version=other_version)
        self.assert_cannot_check(verify(relabelled), "not a release archive (no release tag v"
                                 + other_version)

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
                                 "the rebuilt archive is not a release archive (its end record")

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
                               os.path.join(self.folder, "stranger", os.path.basename(ARCHIVE)))
        head = subprocess.run(["git", "-C", REPO, "rev-parse", "HEAD"], check=True,
                              capture_output=True, text=True).stdout.strip()
        dirty = with_commit(ARCHIVE, head + "-dirty",
                            os.path.join(self.folder, "dirty", os.path.basename(ARCHIVE)))
        missing = os.path.join(self.folder, "missing.zip")
        for path, words, tree in ((missing, "no such file: " + missing, TREE),
                                  (text, "not a release archive", TREE),
                                  (plain, "not a release archive", TREE),
                                  (self.folder, "not a release archive", TREE),
                                  (stranger, "commit " + "0123456789" * 4 + " (BUILDINFO of "
                                   + stranger + ") is not in the repository", TREE),
                                  (dirty, "built from uncommitted changes to " + head, None)):
            with self.subTest(argument=os.path.relpath(path, self.folder)):
                done = verify(path, tree)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertNotRegex(done.stdout, r"(?m)(: (same|differs)|^trusted: )")
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(words, done.stderr)


class BoundedAndEscaped(unittest.TestCase):
    """What the check reads of an archive before it parses it, and prints of its name."""

    def setUp(self):
        self.folder = os.path.join(WORK, "bounded", self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def test_terminal_escapes_in_the_archive_name(self):
        # A name that would clear the screen and draw a clean report over the refusal.
        lie = "\x1b[2J\x1b[H" + "HashDrop.exe: same\n" * 11 + "\x1b[8m"
        name = lie + os.path.basename(SIGNED_ARCHIVE)
        self.assertGreater(len(name.encode()), 200)
        given = os.path.join(self.folder, name)
        shutil.copy(SIGNED_ARCHIVE, given)
        done = verify(given)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertNotIn("\x1b", done.stdout + done.stderr)
        self.assertIn("\\x1b[2J\\x1b[HHashDrop.exe: same\\x0aHashDrop.exe", done.stderr)

    def test_size_and_entries_bounded_before_parsing(self):
        name = os.path.basename(ARCHIVE)
        many = os.path.join(self.folder, "many", name)
        os.makedirs(os.path.dirname(many))
        top = name[:-len(".zip")]
        with zipfile.ZipFile(many, "w") as z:
            for i in range(20000):
                z.writestr("%s/%d" % (top, i), b"")
        large = os.path.join(self.folder, "large", name)
        os.makedirs(os.path.dirname(large))
        with open(large, "wb") as f:
            f.write(read(ARCHIVE))
            f.truncate(65 << 20)  # sparse: no disk taken
        for path, words in ((many, "it holds 20000 entries, more than the release's 6"),
                            (large, "larger than 64 MiB")):
            with self.subTest(archive=os.path.basename(os.path.dirname(path))):
                done = verify(path)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertEqual(done.stderr.splitlines(), [
                    "verify-release.sh: not a release archive (%s): %s" % (words, path)])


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


PACKER = "its bytes are not the release packer's"
FORGERIES = (
    # kind, forge(entries, other program), the readers that unpack the other program, why
    ("Unicode Path field", unicode_path_forgery, ("unzip", "bsdtar"), PACKER),
    ("ZIP64 end record", zip64_forgery, ("unzip",), "it holds a ZIP64 record"),
    ("two directories", two_directories_forgery, (),
     "its directory is not the 6 entries' before its end record"),
    ("bytes before", lambda items, evil: evil + raw_zip.archive(items), (),
     "its directory is not the 6 entries' before its end record"),
    ("bytes after", lambda items, evil: raw_zip.archive(items) + evil[:4096], (),
     "its end record is not its last 22 bytes"),
    ("comment", lambda items, evil: raw_zip.archive(items, b"see also evil.zip"), (),
     "its end record is not its last 22 bytes"),
    ("extra field", with_extra, (), PACKER),
    ("folder entry with data", folder_with_data, (), PACKER),
    ("local method", local_header_disagrees("method"), (), PACKER),
    ("local CRC", local_header_disagrees("crc"), (), PACKER),
    ("local size", local_header_disagrees("size"), (), PACKER))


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


NOT_PINNED = "it is not the rebuild's program with the committed signature"
CHECK = os.path.join(REPO, "release", "check.py")
CHAIN = os.path.join(KEYS, "publisher.pem")  # the signer's certificate, then its authority's
TIMESTAMP = "1.3.6.1.4.1.311.3.3.1"  # an RFC 3161 token, osslsigncode -ts
COUNTERSIGNATURE = "1.2.840.113549.1.9.6"  # osslsigncode -t


def security_directory(data):
    """The offset of a PE32+ program's certificate table entry among its data directories."""
    return struct.unpack_from("<I", data, 0x3C)[0] + 24 + 112 + 8 * 4


def table_of_bytes(data):
    offset, size = struct.unpack_from("<II", data, security_directory(data))
    return data[offset:offset + size]


def table_of(program):
    """The signed PROGRAM's certificate table: what release.sh --sign writes to commit."""
    return table_of_bytes(read(program))


def der_size(data, at):
    """The whole size of the DER element at AT."""
    first = data[at + 1]
    count = first & 0x7F if first & 0x80 else 0
    return 2 + count + (int.from_bytes(data[at + 2:at + 2 + count], "big") if count else first)


def der_split_signed(program):
    """The (tag, content) fields of the signed PROGRAM's SignedData."""
    fields = []
    with_signature(program, fields.extend, program + ".copy")
    os.remove(program + ".copy")
    return fields


def signed_data_part(index, change):
    """An edit of the SignedData's field INDEX: CHANGE((tag, content)) gives the new one."""
    def edit(fields):
        fields[index] = change(fields[index])
    return edit


def signed_data_insert(index, element):
    def edit(fields):
        fields.insert(index, element)
    return edit


def signer_part(index, change):
    """An edit of the SignerInfo's field INDEX (0 its version, 2 its digest algorithm, 4 its
    signature algorithm)."""
    def edit(fields):
        (_, signer), = der_split(fields[-1][1])
        parts = der_split(signer)
        parts[index] = change(parts[index])
        fields[-1] = (0x31, der(0x30, b"".join(der(*p) for p in parts)))
    return edit


def algorithm_parameters(evil):
    """An AlgorithmIdentifier's change: its parameters an OCTET STRING of EVIL."""
    def change(part):
        oid = der_split(part[1])[0]
        return (0x30, der(*oid) + der(0x04, evil))
    return change


def reversed_certificates(fields):
    at = [tag for tag, _ in fields].index(0xA0)
    certificates = der_split(fields[at][1])
    fields[at] = (0xA0, b"".join(der(*c) for c in reversed(certificates)))


def checksum_deadbeef(data):
    data = bytearray(data)
    struct.pack_into("<I", data, struct.unpack_from("<I", data, 0x3C)[0] + 24 + 64, 0xDEADBEEF)
    return bytes(data)


def ber_length(data):
    """The signature's outer length written with a leading zero byte, as BER allows."""
    directory = security_directory(data)
    offset, _ = struct.unpack_from("<II", data, directory)
    table = data[offset:]
    count = table[9] & 0x7F  # the long form: a signature is over 127 bytes
    signature = table[8:9] + bytes([0x80 | (count + 1), 0]) + table[10:8 + der_size(table, 8)]
    new = signature + bytes(-(8 + len(signature)) % 8)
    new = struct.pack("<IHH", 8 + len(new), 0x0200, 0x0002) + new
    head = bytearray(data[:offset])
    struct.pack_into("<II", head, directory, offset, len(new))
    return bytes(head) + new


def unpadded_length(data):
    """The WIN_CERTIFICATE's length without the padding after the signature."""
    data = bytearray(data)
    offset, _ = struct.unpack_from("<II", data, security_directory(data))
    struct.pack_into("<I", data, offset, 8 + der_size(data, offset + 8))
    return bytes(data)


def timestamp_authority():
    """tsa.pem and tsa.key: a timestamping authority of the forger's own."""
    if not os.path.exists(os.path.join(KEYS, "tsa.pem")):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                "/CN=HashDrop test timestamps", "-keyout", "tsa.key", "-out", "tsa.pem",
                "-addext", "extendedKeyUsage=critical,timeStamping")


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
        subprocess.run([os.path.join(REPO, "release", "pack.py"), archive]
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
        for kind, forge, readers, why in FORGERIES:
            with self.subTest(forged=kind):
                archive = self.written(kind, forge(raw_zip.entries(SIGNED_ARCHIVE), evil))
                self.assertEqual(genuine, program_as_read(archive, "python", self.folder),
                                 "expected Python's reader to see the genuine program")
                for reader in readers:
                    self.assertEqual(evil, program_as_read(archive, reader,
                                                           os.path.dirname(archive)),
                                     "expected %s to unpack the other program" % reader)
                self.assert_not_a_release(verify(archive), "not a release archive (" + why)
        # The raw writer itself makes the genuine archive's very bytes.
        self.assertEqual(read(SIGNED_ARCHIVE), raw_zip.archive(raw_zip.entries(SIGNED_ARCHIVE)))

    def test_signed_folder_in_an_unsigned_name_and_the_reverse(self):
        data = read(SIGNED_ARCHIVE)
        for kind, path in (("signed folder", self.written("signed folder", data,
                                                          os.path.basename(ARCHIVE))),
                           ("unsigned folder", self.written("unsigned folder", read(ARCHIVE),
                                                            os.path.basename(SIGNED_ARCHIVE)))):
            with self.subTest(forged=kind):
                self.assert_not_a_release(verify(path), "is not named as the archive")

    def assert_differs(self, program, kind, why=NOT_PINNED):
        """The signed archive with PROGRAM as its HashDrop.exe: exit status 1, HashDrop.exe
        differs for WHY, hashfile.exe is the same."""
        done = verify(self.packed(program, kind + " archive"))
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("\nHashDrop.exe: differs (%s)\n" % why, "\n" + done.stdout)
        self.assertIn("\nhashfile.exe: same\n", "\n" + done.stdout)

    def assert_signature_refused(self, table, words):
        """check.py refuses TABLE as a committed signature, saying WORDS."""
        path = os.path.join(self.folder, "table-%d.sig" % len(os.listdir(self.folder)))
        with open(path, "wb") as f:
            f.write(table)
        done = run(["/usr/bin/python3", "-I", CHECK, "signature", path, PUBLISHER])
        self.assertEqual((done.returncode, done.stdout.strip()), (1, words), done.stderr)

    def test_signed_by_another_certificate_of_the_same_subject(self):
        make_signer("impostor", "other")
        out = os.path.join(self.folder, "impostor")
        os.makedirs(out)
        done = run([SIGN, "sign", os.path.join(KEYS, "impostor.pfx"), TREE, out, "",
                    os.path.join(out, "signatures")], env={"HASHDROP_SIGN_PASSWORD": PASSWORD})
        self.assertEqual(done.returncode, 0, done.stderr)
        impostor = done.stdout.strip()
        # Against the committed signatures: other bytes.
        done = verify(impostor)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        for name in PROGRAMS:
            self.assertIn("%s: differs (%s)" % (name, NOT_PINNED), done.stdout)
        # Its signatures committed on a trusted ref: they hold a certificate that is not the
        # publisher's; with a publisher's file that holds the impostor's too, the signer is
        # still not the pinned certificate (its SHA-256, not its subject).
        same_subject = os.path.join(self.folder, "same-subject.pem")
        with open(same_subject, "wb") as f:
            f.write(read(os.path.join(KEYS, "signer.pem")) + read(os.path.join(KEYS, "ca.pem"))
                    + read(os.path.join(KEYS, "impostor.pem")) + read(os.path.join(KEYS,
                                                                         "other.pem")))
        repo = publish(os.path.join(self.folder, "repository"), {
            name: read(os.path.join(out, "signatures", name + ".sig")) for name in PROGRAMS})
        script = os.path.join(repo, "release", "verify-release.sh")
        done = verify(impostor, script=script)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertIn("is not one that signing writes (its signature holds a certificate that is "
                      "not one of the publisher's)", done.stderr)
        done = verify(impostor, script=script, options=["--publisher", same_subject])
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        for name in PROGRAMS:
            self.assertIn("%s: differs (the committed signature is not the publisher's" % name,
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
        self.assert_differs(program, "hidden")
        table = table_of(program)
        self.assert_signature_refused(table, "it holds %d bytes more than its one signature"
                                      % (len(table) - 8 - der_size(table, 8)))

    def test_a_program_anywhere_in_a_genuine_signature(self):
        # A 14 KB program in every part of the genuine signature that it does not sign, in the
        # PE header's checksum, the WIN_CERTIFICATE's length, the certificates' order, a BER
        # length: each a HashDrop.exe of other bytes, none of them the committed signature's.
        evil = read(os.path.join(SIGNED, "hashfile.exe"))[:14 << 10]
        genuine = os.path.join(SIGNED, "HashDrop.exe")
        cases = (
            ("timestamp attribute", unsigned_attribute(TIMESTAMP, der(0x04, evil)), True),
            ("countersignature attribute", unsigned_attribute(COUNTERSIGNATURE,
                                                              der(0x04, evil)), True),
            ("digest algorithm's parameters", signer_part(2, algorithm_parameters(evil)), False),
            ("signature algorithm's parameters", signer_part(4, algorithm_parameters(evil)),
             False),
            ("SignedData version", signed_data_part(0, lambda _: (0x02, b"\x01" + evil)), False),
            ("SignerInfo version", signer_part(0, lambda _: (0x02, b"\x01" + evil)), False),
            ("certificates in another order", reversed_certificates, True))
        for kind, edit, verifies in cases:
            with self.subTest(forged=kind):
                os.makedirs(os.path.join(self.folder, kind))
                program = with_signature(genuine, edit,
                                         os.path.join(self.folder, kind, "HashDrop.exe"))
                self.assertNotEqual(read(genuine), read(program))
                if verifies:
                    self.assert_verifies_and_removes_to_the_rebuilds(program)
                self.assert_differs(program, kind)
        for kind, forge in (("checksum 0xDEADBEEF", checksum_deadbeef),
                            ("BER length", ber_length),
                            ("unpadded WIN_CERTIFICATE length", unpadded_length)):
            with self.subTest(forged=kind):
                source = self.padded_signed() if kind.startswith("unpadded") else genuine
                program = os.path.join(self.folder, kind + ".exe")
                with open(program, "wb") as f:
                    f.write(forge(read(source)))
                self.assertNotEqual(read(source), read(program))
                self.assert_differs(program, kind)

    def test_a_timestamp_chain_that_carries_a_program(self):
        # No DER editing: a timestamp from the forger's own authority, whose chain holds a
        # certificate carrying the program in an extension.
        evil = read(os.path.join(SIGNED, "hashfile.exe"))[:14 << 10]
        timestamp_authority()
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                "/CN=carrier", "-keyout", "carrier.key", "-out", "carrier.pem",
                "-addext", "1.2.3.4=DER:%s" % der(0x04, evil).hex())
        with open(os.path.join(KEYS, "tsa-chain.pem"), "wb") as f:
            f.write(read(os.path.join(KEYS, "tsa.pem")) + read(os.path.join(KEYS, "carrier.pem")))
        program = os.path.join(self.folder, "HashDrop.exe")
        done = run(["osslsigncode", "sign", "-certs", CHAIN, "-key",
                    os.path.join(KEYS, "signer.key"), "-h", "sha256", "-n", "HashDrop",
                    "-TSA-certs", os.path.join(KEYS, "tsa-chain.pem"), "-TSA-key",
                    os.path.join(KEYS, "tsa.key"), "-in", os.path.join(UNSIGNED, "HashDrop.exe"),
                    "-out", program])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn(evil, read(program))
        self.assert_differs(program, "carrier")

    def test_faults_the_committed_signature_check_refuses(self):
        # Signatures that osslsigncode writes with nothing of this: a revocation list, a
        # certificate twice, a second digest algorithm, a timestamp of two values, a non-zero
        # byte in the padding. As the archive's program each differs from the committed
        # signature's; as a committed signature check.py refuses each, as release.sh --sign
        # would before a maintainer commits it.
        genuine = os.path.join(SIGNED, "HashDrop.exe")
        first_certificate = der_split(dict(der_split_signed(genuine))[0xA0])[0]
        sha1 = der(0x30, der(0x06, bytes.fromhex("2b0e03021a")) + der(0x05, b""))
        cases = (
            ("a revocation list", signed_data_insert(4, (0xA1, der(0x30, b"\x02\x01\x00"))),
             "its signature holds revocation lists"),
            ("a certificate twice", signed_data_part(3, lambda f: (0xA0, f[1] + der(
                *first_certificate))), "its signature holds a certificate twice"),
            ("a second digest algorithm", signed_data_part(1, lambda f: (0x31, f[1] + sha1)),
             "its signature names digest algorithms other than its signer's"),
            ("a timestamp of two values", unsigned_attribute(
                TIMESTAMP, der(0x04, b"one") + der(0x04, b"two")),
             "its signature holds an unsigned attribute that is not one timestamp (%s)"
             % TIMESTAMP))
        for kind, edit, words in cases:
            with self.subTest(fault=kind):
                os.makedirs(os.path.join(self.folder, kind))
                program = with_signature(genuine, edit,
                                         os.path.join(self.folder, kind, "HashDrop.exe"))
                self.assert_signature_refused(table_of(program), words)
                self.assert_differs(program, kind)
        with self.subTest(fault="a non-zero padding byte"):
            padded = read(self.padded_signed())
            table = table_of_bytes(padded)
            used = 8 + der_size(table, 8)
            self.assertLess(used, len(table), "expected a padded signature")
            self.assert_signature_refused(table[:-1] + b"\x01", "it holds %d bytes more than "
                                          "its one signature" % (len(table) - used))
            program = os.path.join(self.folder, "padding.exe")
            with open(program, "wb") as f:
                f.write(padded[:-1] + b"\x01")
            self.assert_differs(program, "padding")
        # Committed on a trusted ref: the check cannot check with it.
        program = with_signature(genuine, cases[0][1], os.path.join(self.folder, "crl.exe"))
        repo = publish(os.path.join(self.folder, "repository"), {
            "HashDrop.exe": table_of(program),
            "hashfile.exe": read(os.path.join(SIGNATURES, "hashfile.exe.sig"))})
        done = verify(SIGNED_ARCHIVE, script=os.path.join(repo, "release", "verify-release.sh"))
        self.assert_not_a_release(done, "the committed signature release/signatures/")
        self.assertIn("HashDrop.exe.sig of refs/remotes/origin/main is not one that signing "
                      "writes (its signature holds revocation lists)", done.stderr)

    def test_a_timestamped_signature_committed_passes(self):
        # Signed as sign.sh signs with -ts, the token from osslsigncode's own authority, and
        # that signature committed: the same; the same program against the untimestamped
        # committed signature differs.
        timestamp_authority()
        program = os.path.join(self.folder, "HashDrop.exe")
        done = run(["osslsigncode", "sign", "-certs", CHAIN, "-key",
                    os.path.join(KEYS, "signer.key"), "-h", "sha256", "-n", "HashDrop",
                    "-TSA-certs", os.path.join(KEYS, "tsa.pem"), "-TSA-key",
                    os.path.join(KEYS, "tsa.key"), "-in", os.path.join(UNSIGNED, "HashDrop.exe"),
                    "-out", program])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assert_verifies_and_removes_to_the_rebuilds(program)
        archive = self.packed(program, "timestamped")
        repo = publish(os.path.join(self.folder, "repository"), {
            "HashDrop.exe": table_of(program),
            "hashfile.exe": read(os.path.join(SIGNATURES, "hashfile.exe.sig"))})
        done = verify(archive, script=os.path.join(repo, "release", "verify-release.sh"))
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(verdicts(done), ["%s: same" % f for f in FILES])
        self.assert_differs(program, "timestamped against the untimestamped")

    def padded_signed(self):
        """HashDrop.exe signed by osslsigncode with a description whose length leaves padding
        after the signature (a genuine signature, another than the committed one)."""
        for extra in range(8):
            program = os.path.join(self.folder, "padded-%d.exe" % extra)
            done = run(["osslsigncode", "sign", "-certs", CHAIN, "-key",
                        os.path.join(KEYS, "signer.key"), "-h", "sha256", "-n",
                        "HashDrop" + "!" * extra, "-in", os.path.join(UNSIGNED, "HashDrop.exe"),
                        "-out", program])
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            table = table_of(program)
            if 8 + der_size(table, 8) < len(table):
                return program
        self.fail("expected a description that leaves padding")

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
    records its environment, leaves a mark when it runs and then fails: the rebuild runs a
    commit's own scripts only when a trusted ref reaches it (origin's branches, or a full ref
    name given with --ref: never a tag that takes a branch's name, a pull request, a fork's
    branch or a local branch by default), it is the release tag's commit and the archive's date
    is its time; the caller's environment reaches neither git, Python nor the rebuild."""

    def setUp(self):
        self.folder = os.path.join(WORK, "published", self.id().rsplit(".", 1)[-1])
        self.mark = os.path.join(self.folder, "release.sh ran")
        self.version = buildinfo_fields(ARCHIVE)[2]
        self.repo = repository(os.path.join(self.folder, "repository"), dict(
            {name: None for name in TOOLS},
            **{"release/release.sh": "#!/bin/sh\nenv >%s\necho 'no compiler here' >&2\nexit 1\n"
               % shlex.quote(self.mark)}))
        git(self.repo, "remote", "add", "origin", ORIGIN)
        git(self.repo, "update-ref", "refs/remotes/origin/main", "HEAD")
        git(self.repo, "tag", "v" + self.version)

    def tearDown(self):
        self.assertEqual([], os.listdir(VERIFY_TMPDIR))

    def verify_commit(self, commit, options=None, env=None, epoch=None):
        """The archive of COMMIT, dated with its time (or EPOCH), checked."""
        epoch = epoch or git(self.repo, "log", "-1", "--format=%ct", commit)
        archive = with_commit(ARCHIVE, commit, os.path.join(
            self.folder, commit[:12], os.path.basename(ARCHIVE)), epoch)
        return verify(archive, None, os.path.join(self.repo, "release", "verify-release.sh"),
                      options=options, env=env)

    def fork_commit(self, tag=None):
        """A commit of a fork, its release.sh its own, fetched as `git fetch contrib` brings
        it (with TAG, a tag of the fork's on it): refs/remotes/contrib/review."""
        fork = os.path.join(self.folder, "fork")
        git(self.folder, "clone", "-q", self.repo, fork)
        with open(os.path.join(fork, "release", "release.sh"), "a") as f:
            f.write("# the fork's own\n")
        git(fork, "commit", "-q", "-am", "the fork's release.sh")
        git(fork, "branch", "review")
        if tag:
            git(fork, "tag", tag)
        git(self.repo, "remote", "add", "contrib", fork)
        git(self.repo, "fetch", "-q", "--tags", "contrib")
        return git(fork, "rev-parse", "HEAD")

    def assert_refused(self, commit, done, words="is on no trusted ref"):
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertNotIn("rebuilding", done.stdout, "expected nothing cloned or built")
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn(words, done.stderr)
        self.assertFalse(os.path.exists(self.mark), "expected the commit's release.sh not run")

    def assert_run(self, commit, done, trusted):
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertIn(trusted, done.stdout.splitlines())
        self.assertTrue(os.path.exists(self.mark), "expected the commit's release.sh run")
        self.assertIn("no compiler here", done.stderr)
        self.assertEqual(done.stderr.splitlines()[-1],
                         "verify-release.sh: the rebuild of %s failed" % commit)
        with open(self.mark) as f:
            environment = f.read()
        os.remove(self.mark)
        return environment

    def test_origins_branch_is_trusted_by_full_name_with_its_url(self):
        commit = git(self.repo, "rev-parse", "HEAD")
        self.assert_run(commit, self.verify_commit(commit),
                        "trusted: refs/remotes/origin/main of origin, " + ORIGIN)
        # An origin URL that would redraw the screen is shown escaped.
        git(self.repo, "remote", "set-url", "origin", "https://example.invalid/\x1b[2Jx")
        done = self.verify_commit(commit)
        self.assertNotIn("\x1b", done.stdout + done.stderr)
        self.assert_run(commit, done, "trusted: refs/remotes/origin/main of origin, "
                        "https://example.invalid/\\x1b[2Jx")

    def test_a_tag_cannot_take_a_refs_name(self):
        # The fork's tags named like the trusted branch, origin's branch and the trusted tip's
        # short hash: short names are refused, full names are the branches'.
        trusted = git(self.repo, "rev-parse", "HEAD")
        git(self.repo, "branch", "contrib/feature")
        commit = self.fork_commit()
        for name in ("contrib/feature", "upstream/main", trusted[:12], "refs/heads/x"):
            git(self.repo, "tag", name, commit)
        for ref in ("contrib/feature", "upstream/main", trusted[:12], "v" + self.version,
                    "heads/contrib/feature", "refs/remotes/contrib/review", "HEAD"):
            with self.subTest(ref=ref):
                self.assert_refused(commit, self.verify_commit(commit, ["--ref", ref]),
                                    "--ref %s is not a full ref name" % ref)
        # refs/heads/x: no such branch, whatever the tag of that name (git's rules would take
        # refs/tags/refs/heads/x for it).
        self.assert_refused(commit, self.verify_commit(commit, ["--ref", "refs/heads/x"]),
                            "--ref refs/heads/x names no ref of")
        # The branch by its full name does not reach the fork's commit.
        self.assert_refused(commit, self.verify_commit(
            commit, ["--ref", "refs/heads/contrib/feature"]))

    def test_pull_requests_and_forks_are_not_trusted_by_default(self):
        commit = self.fork_commit(tag="v9-fork")
        self.assertIn("refs/tags/v9-fork", git(self.repo, "for-each-ref", "--contains", commit))
        # The widely documented refspec, a pull request fetched into a local branch, GitHub's
        # own refs, and the fork's branch and tag.
        git(self.repo, "update-ref", "refs/remotes/origin/pr/7", commit)
        git(self.repo, "update-ref", "refs/pull/7/head", commit)
        git(self.repo, "branch", "pr-7", commit)
        self.assert_refused(commit, self.verify_commit(commit))
        git(self.repo, "config", "--add", "remote.origin.fetch",
            "+refs/heads/*:refs/remotes/origin/*")
        git(self.repo, "config", "--add", "remote.origin.fetch",
            "+refs/pull/*/head:refs/remotes/origin/pr/*")
        git(self.repo, "update-ref", "refs/remotes/origin/feature", commit)
        done = self.verify_commit(commit)
        self.assert_refused(commit, done)
        self.assertIn("origin's fetch maps refs other than its branches", done.stdout)
        # Named by its full name, the local branch is trusted: the user's word. The tag of the
        # version names another commit: not that release, its scripts never run.
        self.assert_refused(commit, self.verify_commit(commit, ["--ref", "refs/heads/pr-7"]),
                            "the release tag v%s commit" % self.version)

    def test_the_release_tag_names_the_commit_and_the_date_is_its_time(self):
        old = git(self.repo, "rev-parse", "HEAD")
        with open(os.path.join(self.repo, "notes.txt"), "w") as f:
            f.write("a later commit of the same version\n")
        git(self.repo, "add", "notes.txt")
        git(self.repo, "commit", "-q", "-m", "later")
        new = git(self.repo, "rev-parse", "HEAD")
        git(self.repo, "update-ref", "refs/remotes/origin/main", new)
        # Rollback: the tag names the old commit; an archive of the new one under its name.
        self.assert_refused(new, self.verify_commit(new), "its BUILDINFO names commit %s, the "
                            "release tag v%s commit %s" % (new, self.version, old))
        # Another date than the commit's.
        self.assert_refused(old, self.verify_commit(old, epoch="4102444800"),
                            "its source date 4102444800 is not the time of commit " + old)
        # No tag of the version.
        git(self.repo, "tag", "-d", "v" + self.version)
        self.assert_refused(old, self.verify_commit(old), "no release tag v" + self.version)
        git(self.repo, "tag", "-a", "-m", "annotated", "v" + self.version, old)
        self.assert_run(old, self.verify_commit(old),
                        "trusted: refs/remotes/origin/main of origin, " + ORIGIN)

    def test_the_callers_environment_reaches_nothing(self):
        # The caller's GIT_DIR and GIT_WORK_TREE name another repository, whose branch, HEAD,
        # index and files stay as they are; a PYTHONPATH holds a sitecustomize that would leave
        # a mark; the signing password is set. None reaches git, Python or the rebuild.
        user = repository(os.path.join(self.folder, "user"), {"work.txt": "mine\n"})
        git(user, "checkout", "-q", "-b", "work")
        index = read(os.path.join(user, ".git", "index"))
        python = os.path.join(self.folder, "python")
        os.makedirs(python)
        python_mark = os.path.join(self.folder, "python ran it")
        with open(os.path.join(python, "sitecustomize.py"), "w") as f:
            f.write("open(%r, 'w').close()\n" % python_mark)
        commit = git(self.repo, "rev-parse", "HEAD")
        environment = self.assert_run(commit, self.verify_commit(commit, env={
            "GIT_DIR": os.path.join(user, ".git"), "GIT_WORK_TREE": user,
            "GIT_CONFIG_PARAMETERS": "'core.hooksPath'='/nowhere'",
            "PYTHONPATH": python, "HASHDROP_SIGN_PASSWORD": PASSWORD}),
            "trusted: refs/remotes/origin/main of origin, " + ORIGIN)
        self.assertEqual(git(user, "symbolic-ref", "HEAD"), "refs/heads/work")
        self.assertEqual(read(os.path.join(user, ".git", "index")), index)
        self.assertEqual(sorted(os.listdir(user)), [".git", "work.txt"])
        self.assertFalse(os.path.exists(python_mark), "expected Python isolated")
        variables = dict(l.split("=", 1) for l in environment.splitlines() if "=" in l)
        self.assertEqual([v for v in variables if v.startswith(("GIT_", "PYTHON", "HASHDROP_"))
                          and v not in ("GIT_CONFIG_GLOBAL", "GIT_CONFIG_NOSYSTEM")], [])
        self.assertEqual((variables["GIT_CONFIG_GLOBAL"], variables["GIT_CONFIG_NOSYSTEM"]),
                         ("/dev/null", "1"))
        self.assertNotIn(PASSWORD, environment)

    def test_a_commit_on_no_branch_is_not_run(self):
        # A commit that no ref reaches, as a fetched pull request or an abandoned rebase leaves;
        # a tag alone does not publish it either, unless named.
        loose = git(self.repo, "commit-tree", "-p", "HEAD", "-m", "on no branch", "HEAD^{tree}")
        self.assert_refused(loose, self.verify_commit(loose))
        git(self.repo, "tag", "-f", "v" + self.version, loose)
        self.assert_refused(loose, self.verify_commit(loose))
        self.assert_run(loose, self.verify_commit(loose, ["--ref", "refs/tags/v" + self.version]),
                        "trusted: refs/tags/v%s (named by --ref)" % self.version)
        git(self.repo, "branch", "release", loose)
        self.assert_refused(loose, self.verify_commit(loose))
        self.assert_run(loose, self.verify_commit(loose, ["--ref", "refs/heads/release"]),
                        "trusted: refs/heads/release (named by --ref)")

    def test_a_commit_whose_tree_is_gone_cannot_check(self):
        # The commit's tree object gone: the commit and its branch read, not its packer (read
        # before the clone) nor its files.
        commit = git(self.repo, "rev-parse", "HEAD")
        tree = git(self.repo, "rev-parse", "HEAD^{tree}")
        os.remove(os.path.join(self.repo, ".git", "objects", tree[:2], tree[2:]))
        done = self.verify_commit(commit)
        self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn("verify-release.sh: could not read release/pack.py of commit %s"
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
    ctest built in place, so that release/sign.sh signs it for real, with openssl and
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
            "release/release.sh": None, "release/sign.sh": None, "release/check.py": None,
            "release/buildinfo.sh": None, "release/pack.py": None, "release/manifests.py": None,
            ".gitignore": "build/\n",
            "scripts/install-deps.sh": '{ echo "== install-deps.sh" && env; } >>%s\n'
            % shlex.quote(record)})
        release = os.path.join(copy, "release", "release.sh")
        version = buildinfo_fields(ARCHIVE)[2]
        signatures = os.path.join(copy, "release", "signatures", version)
        manifests = os.path.join(copy, "build", "windows-release", "manifests")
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
                shutil.rmtree(signatures, ignore_errors=True)
                done = run(command + ["--sign", "signer.pfx", "--url-base",
                                      "https://example.invalid/releases"],
                           env=dict(env, **extra), cwd=KEYS)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                self.assertIn("signed:       %s\n" % signed, done.stdout)
                self.assertTrue(zipfile.is_zipfile(signed))
                # The signatures to commit are the signed programs' certificate tables; the
                # manifests name the signed archive.
                with zipfile.ZipFile(signed) as z:
                    for name in PROGRAMS:
                        program = z.read(z.namelist()[0] + name)
                        self.assertEqual(read(os.path.join(signatures, name + ".sig")),
                                         table_of_bytes(program))
                with open(os.path.join(manifests, "scoop", "hashdrop.json")) as f:
                    self.assertEqual(json.load(f)["architecture"]["64bit"]["url"],
                                     "https://example.invalid/releases/"
                                     + os.path.basename(signed))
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
                                 + ["== osslsigncode sign", "== the parent of osslsigncode"] * 2
                                 + ["== openssl pkcs12", "== the parent of openssl"])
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
        for name in ("release/release.sh", "release/sign.sh", "release/buildinfo.sh"):
            os.makedirs(os.path.join(copy, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(REPO, name), os.path.join(copy, name))
        git = ["git", "-C", copy, "-c", "user.name=test", "-c", "user.email=test@invalid"]
        for command in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "scripts"]):
            subprocess.run(git + command, check=True, capture_output=True, timeout=60)
        env = {"HASHDROP_SIGN_PASSWORD": PASSWORD}
        release = [os.path.join(copy, "release", "release.sh"), "--sign",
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
        for name in ("release/release.sh", "release/sign.sh"):
            os.makedirs(os.path.join(copy, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(REPO, name), os.path.join(copy, name))
        self.attempt(lambda cert: [os.path.join(copy, "release", "release.sh"), "--sign", cert],
                     os.path.join(copy, "build"), cwd=copy)

if __name__ == "__main__":
    unittest.main(verbosity=2)
