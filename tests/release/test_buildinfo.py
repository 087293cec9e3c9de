"""BUILDINFO's commit and the release's date come from the source's own checkout only: from the
build's own scripts (release/buildinfo.sh, release/at_commit_time.sh) run on real folders and real
git repositories made for the run: a checkout, clean and changed; a folder inside one; a source
unpacked without its .git inside another repository; a folder in no repository; and a checkout
whose index git cannot read, so that `git status` fails.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SCRIPTS = ("release/buildinfo.sh", "release/at_commit_time.sh")
GIT = ["git", "-c", "user.name=test", "-c", "user.email=test@invalid",
       "-c", "init.defaultBranch=main"]
COMMIT_TIME = 1700000000


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=60, **kwargs)


def git(folder, *args):
    done = run(GIT + ["-C", folder] + list(args), check=True,
               env=dict(os.environ, GIT_COMMITTER_DATE="@%d +0000" % COMMIT_TIME))
    return done.stdout.strip()


def source(folder):
    """A source tree holding the build's two scripts, as an unpacked archive would."""
    for name in SCRIPTS:
        os.makedirs(os.path.join(folder, os.path.dirname(name)), exist_ok=True)
        shutil.copy2(os.path.join(REPO, name), os.path.join(folder, name))
    return folder


def repository(folder):
    """A git repository of one commit, holding the source at its top; returns the commit."""
    source(folder)
    git(folder, "init", "-q")
    git(folder, "add", "-A")
    git(folder, "commit", "-q", "-m", "source")
    return git(folder, "rev-parse", "HEAD")


class BuildinfoCommit(unittest.TestCase):
    def setUp(self):
        # A folder whose name holds a space, beside a file named like the part before it.
        self.root = tempfile.mkdtemp(prefix="hashdrop-buildinfo.")
        self.addCleanup(shutil.rmtree, self.root)
        with open(os.path.join(self.root, "My"), "w") as f:
            f.write("a neighbour\n")
        self.work = os.path.join(self.root, "My Projects")
        os.makedirs(self.work)

    def commit_of(self, folder):
        done = run([os.path.join(REPO, "release", "buildinfo.sh"), "commit", folder])
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.strip()

    def test_commit_of_each_kind_of_source(self):
        checkout = os.path.join(self.work, "checkout")
        head = repository(checkout)
        changed = os.path.join(self.work, "changed")
        changed_head = repository(changed)
        with open(os.path.join(changed, "new.txt"), "w") as f:
            f.write("not committed\n")
        # The index is binary, checked by git: a damaged one makes `git status` fail while
        # HEAD still reads.
        broken = os.path.join(self.work, "broken index")
        broken_head = repository(broken)
        with open(os.path.join(broken, ".git", "index"), "wb") as f:
            f.write(b"DIRC\0\0\0\2garbage")
        self.assertNotEqual(run(["git", "-C", broken, "status", "--porcelain"]).returncode, 0)
        outer = os.path.join(self.work, "outer")
        repository(outer)
        unpacked = source(os.path.join(outer, "hashdrop-1.0"))
        alone = source(os.path.join(self.work, "alone"))
        for folder, expected in ((checkout, head),
                                 (changed, changed_head + "-dirty"),
                                 (broken, broken_head + "-dirty"),
                                 (os.path.join(checkout, "release"), "none"),
                                 (unpacked, "none"),
                                 (alone, "none")):
            with self.subTest(source=os.path.relpath(folder, self.work)):
                self.assertEqual(expected, self.commit_of(folder))
        with open(os.path.join(self.root, "My")) as f:
            self.assertEqual("a neighbour\n", f.read())

    def test_unpacked_source_inside_another_repository(self):
        # As the release build writes it: at_commit_time.sh runs buildinfo.sh write.
        outer = os.path.join(self.work, "outer")
        repository(outer)
        unpacked = source(os.path.join(outer, "hashdrop-1.0"))
        output = os.path.join(self.work, "BUILDINFO")
        command = [os.path.join(unpacked, "release", "at_commit_time.sh"),
                   os.path.join(unpacked, "release", "buildinfo.sh"), "write", output, unpacked,
                   "1.0", "make"]
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        undated = run(command, env=env)
        self.assertEqual(undated.returncode, 1, undated.stdout + undated.stderr)
        self.assertIn("the source is no git checkout: set SOURCE_DATE_EPOCH", undated.stderr)
        self.assertFalse(os.path.exists(output))
        dated = run(command, env=dict(env, SOURCE_DATE_EPOCH="1600000000"))
        self.assertEqual(dated.returncode, 0, dated.stderr)
        with open(output) as f:
            lines = f.read().splitlines()
        self.assertIn("Commit: none", lines)
        self.assertIn("Source-Date-Epoch: 1600000000", lines)

    def test_own_checkout_dates_the_build_with_its_commit(self):
        checkout = os.path.join(self.work, "checkout")
        repository(checkout)
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        done = run([os.path.join(checkout, "release", "at_commit_time.sh"), "sh", "-c",
                    'echo "$SOURCE_DATE_EPOCH"'], env=env)
        self.assertEqual((done.returncode, done.stdout), (0, "%d\n" % COMMIT_TIME), done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
