"""The signed release and its checks, with a throwaway certificate authority and code-signing
certificate made by openssl for this run (never kept): the release tree's programs are signed by
cmake/release_sign.sh as scripts/release.sh --sign signs them; the signatures verify against that
authority; without them the programs are the unsigned archive's, byte for byte; the signed
programs run under Wine; scripts/verify-release.sh passes both archives and names the file that
one changed byte breaks; signing errors are one clear line and leave no archive.

Inputs from the environment (ctest sets them; see tests/release/CMakeLists.txt):
  HASHDROP_ARCHIVE      the unsigned archive of the release tree
  HASHDROP_BUILD_DIR    the release tree
and those of tests/e2e/harness.py but HASHDROP_EXE, which names the signed program here.
"""

import glob
import os
import secrets
import shutil
import subprocess
import sys
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
from harness import ProgramTestCase, from_env, md5sum  # noqa: E402
from released_program import drop_failing_drop_and_escape  # noqa: E402

PROGRAMS = ("HashDrop.exe", "hashfile.exe")
FILES = ("BUILDINFO", "HashDrop.exe", "SHA256SUMS", "hashfile.exe", "readme.txt")  # name order
SIGN = os.path.join(REPO, "cmake", "release_sign.sh")
VERIFY = os.path.join(REPO, "scripts", "verify-release.sh")

ARCHIVE = from_env("HASHDROP_ARCHIVE")
TREE = from_env("HASHDROP_BUILD_DIR")
WORK = os.path.join(from_env("HASHDROP_ARTIFACTS"), "signing")
KEYS = os.path.join(WORK, "keys")
SIGNED_ARCHIVE = os.path.join(WORK, "out",
                              os.path.basename(ARCHIVE)[:-len(".zip")] + "-signed.zip")
PASSWORD = secrets.token_urlsafe(18)
outputs = []  # everything that the signing scripts printed, to look for the password in


def run(command, env=None, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120,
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


def make_signer():
    """signer.pfx: a code-signing key and certificate from the authority "ca", under PASSWORD."""
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=HashDrop test signer",
            "-keyout", "signer.key", "-out", "signer.csr")
    with open(os.path.join(KEYS, "signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    openssl("x509", "-req", "-in", "signer.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "signer.ext", "-out", "signer.pem")
    # The password reaches openssl from the environment, as it reaches the signing script.
    subprocess.run(["openssl", "pkcs12", "-export", "-inkey", "signer.key", "-in", "signer.pem",
                    "-out", "signer.pfx", "-passout", "env:PFX_PASSWORD"], cwd=KEYS, check=True,
                   capture_output=True, timeout=60, env=dict(os.environ, PFX_PASSWORD=PASSWORD))


def unpack(archive, folder):
    shutil.rmtree(folder, ignore_errors=True)
    with zipfile.ZipFile(archive) as z:
        z.extractall(folder)
        return os.path.join(folder, z.namelist()[0].rstrip("/"))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def setUpModule():
    global SIGNED, UNSIGNED
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(KEYS)
    os.makedirs(os.path.dirname(SIGNED_ARCHIVE))
    make_authority("ca")
    make_authority("other")
    make_signer()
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


def changed(archive, name, folder):
    """A copy of the archive with one byte of NAME changed, in the middle of the file."""
    copy = os.path.join(folder, os.path.basename(archive))
    with zipfile.ZipFile(archive) as z, zipfile.ZipFile(copy, "w") as out:
        for info in z.infolist():
            data = z.read(info)
            if info.filename.endswith("/" + name):
                middle = len(data) // 2
                data = data[:middle] + bytes([data[middle] ^ 1]) + data[middle + 1:]
            out.writestr(info, data)
    return copy


def verify(archive, tree=TREE):
    env = dict(os.environ, HASHDROP_VERIFY_TREE=tree) if tree else {
        k: v for k, v in os.environ.items() if k != "HASHDROP_VERIFY_TREE"}
    done = subprocess.run([VERIFY, archive], capture_output=True, text=True, timeout=300, env=env)
    outputs.append(done.stdout + done.stderr)
    return done


def with_commit(archive, commit, copy):
    """A copy of the archive whose BUILDINFO names another commit."""
    with zipfile.ZipFile(archive) as z, zipfile.ZipFile(copy, "w") as out:
        for info in z.infolist():
            data = z.read(info)
            if info.filename.endswith("/BUILDINFO"):
                data = b"".join(b"Commit: %s\n" % commit.encode() if l.startswith(b"Commit: ")
                                else l for l in data.splitlines(True))
            out.writestr(info, data)
    return copy


class VerifyRelease(unittest.TestCase):
    """verify-release.sh against the release tree already built (HASHDROP_VERIFY_TREE); the whole
    clone and rebuild runs once, in release_reproducible."""

    def setUp(self):
        self.folder = os.path.join(WORK, "verify", self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)

    def test_both_archives_pass(self):
        for archive, extra in ((ARCHIVE, ["%s (the archive itself): same"
                                          % os.path.basename(ARCHIVE)]),
                               (SIGNED_ARCHIVE, [])):
            with self.subTest(archive=os.path.basename(archive)):
                done = verify(archive)
                self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                lines = [l for l in done.stdout.splitlines() if ": " in l]
                self.assertEqual(lines, ["%s: same" % f for f in FILES] + extra)

    def test_one_changed_byte_names_its_file(self):
        # The sums of a signed archive are of its own programs: they no longer match either.
        for archive, name, differing in (
                (ARCHIVE, "HashDrop.exe", {"HashDrop.exe", "%s (the archive itself)"
                                           % os.path.basename(ARCHIVE)}),
                (SIGNED_ARCHIVE, "hashfile.exe", {"hashfile.exe", "SHA256SUMS"})):
            with self.subTest(archive=os.path.basename(archive), file=name):
                folder = os.path.join(self.folder, name)
                os.makedirs(folder)
                done = verify(changed(archive, name, folder))
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                verdicts = dict(l.rsplit(": ", 1) for l in done.stdout.splitlines()
                                if l.endswith((": same", ": differs")))
                self.assertEqual({f for f, v in verdicts.items() if v == "differs"}, differing)
                self.assertEqual(set(FILES) - set(verdicts), set(), "expected a line per file")
                self.assertIn("%d of the files differ" % len(differing), done.stderr)

    def test_a_toolchain_change_is_named(self):
        with zipfile.ZipFile(ARCHIVE) as z:
            buildinfo = z.read(z.namelist()[0] + "BUILDINFO").decode()
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "make"], check=True,
                                 capture_output=True, text=True).stdout
        self.assertIn(" make (= %s)," % version, buildinfo)
        copy = os.path.join(self.folder, os.path.basename(ARCHIVE))
        with zipfile.ZipFile(ARCHIVE) as z, zipfile.ZipFile(copy, "w") as out:
            for info in z.infolist():
                data = z.read(info)
                if info.filename.endswith("/BUILDINFO"):
                    data = buildinfo.replace(" make (= %s)," % version, " make (= 0.1-1),").encode()
                out.writestr(info, data)
        done = verify(copy)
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


class SigningErrors(unittest.TestCase):
    """A wrong password and a missing certificate: one clear line, and no signed archive."""

    def attempt(self, command, made, cwd=None):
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
