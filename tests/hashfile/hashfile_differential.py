#!/usr/bin/env python3
"""hashfile --check against md5sum --check on generated inputs: random lists (every line form,
blanks and tabs around the tagged form's "=", escapes, CR, comments, long lines), random names
(control bytes, invalid UTF-8, braces, U+2028, unassigned code points, quotes, colons) and
random command lines from a grammar of md5sum's options (bundled, abbreviated, ambiguous,
misspelt, after the lists, after "--", the list on standard input). Standard output, standard
error (with hashfile in md5sum's place) and the exit status must be the same, byte for byte.
Then 3,000 random names quoted in one run, and a terminal through a pseudo-terminal: a result
shows before the next file is read, and before the next line of a list fed a line at a time;
to a pipe too, as md5sum writes one line at a time.
Under Wine (--emulator, the Windows build), the names that Windows can hold, and no terminal.
Usage: hashfile_differential.py HASHFILE [CASES] [SEED] [--emulator COMMAND...]"""
import contextlib
import os
import pty
import random
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ENV = dict(os.environ, LC_ALL="C.UTF-8")
ENV.pop("POSIXLY_CORRECT", None)
# The command that runs hashfile.exe under Wine, or nothing natively.
EMULATOR = []
# Pieces of names that Windows cannot hold as the same name (a byte that is not UTF-8, "\",
# which separates there, a line end), left out under Wine.
NATIVE_ONLY = {b"\\", b"\r", b"\n", b"\xff", b"\xc3", b"\xed\xa0\x80", b"\xc0\xaf",
               b"\xf4\x90\x80\x80"}
# Characters that no Windows file name holds, left out of the files made under Wine.
NOT_IN_WINDOWS_NAMES = set(b'<>:"|?*') | set(range(32))


def name_piece(rng):
    """One piece of a generated name: a character a shell takes literally, or one that it does
    not, or bytes that do not print."""
    while True:
        piece = any_piece(rng)
        if not EMULATOR or piece not in NATIVE_ONLY:
            return piece


def any_piece(rng):
    return rng.choice([
        b"a", b"Z", b"0", b".", b"-", b"_", b"@", b"%", b"+", b",", b"]", b"/x",
        b"{", b"}", b"#", b"~", b" ", b"'", b'"', b"$", b"!", b"?", b"*", b":", b"=", b"\\",
        b"\t", b"\x01", b"\x1b", b"\x7f", b"\r", b"\n",
        b"\xff", b"\xc3", b"\xc3\xa9", b"\xe2\x80\xa8", b"\xe2\x80\xa9", b"\xcd\xb8",
        b"\xe2\x80\x8b", b"\xef\xbb\xbf", b"\xf0\x9f\x98\x80", b"\xed\xa0\x80", b"\xc0\xaf",
        b"\xf4\x90\x80\x80", b"\xc2\x80", b"\xc2\xa0", b"\xf3\xa0\x80\x81",
    ])


def random_name(rng):
    if rng.random() < 0.05:
        return rng.choice([b"{", b"}", b"-", b"'", b"#", b"~", b"{}", b"a b"])
    return b"".join(name_piece(rng) for _ in range(rng.randint(1, 6)))


def escaped(name):
    return name.replace(b"\\", b"\\\\").replace(b"\n", b"\\n").replace(b"\r", b"\\r")


def random_line(rng, files, digests):
    """A line of a list, in one of md5sum's forms or broken on purpose."""
    kind = rng.random()
    if kind < 0.4 and files:
        name = rng.choice(files)
    else:
        name = random_name(rng)
    digest = digests.get(name, b"%032x" % rng.getrandbits(128))
    if rng.random() < 0.15:
        digest = b"%032x" % rng.getrandbits(128)
    if rng.random() < 0.2:
        digest = digest.upper()
    needs_escape = b"\n" in name or b"\\" in name or b"\r" in name
    esc = b"\\" if needs_escape else b""
    shown = escaped(name) if needs_escape else name
    if b"\n" in name and not needs_escape:
        shown = name
    form = rng.randrange(12)
    if form == 0:
        line = esc + digest + b"  " + shown
    elif form == 1:
        line = esc + digest + b" *" + shown
    elif form == 2:
        line = esc + digest + b" " + shown
    elif form == 3:
        blanks = rng.choice([b" = ", b"  = ", b"\t= ", b"=", b" =\t", b" =  "])
        line = esc + b"MD5 (" + shown + b")" + blanks + digest
    elif form == 4:
        line = rng.choice([b"MD5\t(", b"MD5(", b"MD5  (", b" MD5 (", b"\tMD5 ("]) + shown + \
            b") = " + digest
    elif form == 5:
        line = b"#" + shown
    elif form == 6:
        line = b""
    elif form == 7:
        line = digest[:rng.randint(0, 33)] + b"  " + shown
    elif form == 8:
        line = b"x" * rng.randint(1, 200000) if rng.random() < 0.3 else b"garbage " + shown
    elif form == 9:
        line = digest + b"  " + b"n" * rng.choice([300, 5000, 70000])
    elif form == 10:
        line = rng.choice([b" ", b"\t"]) + digest + b"  " + shown
    else:
        line = digest + rng.choice([b"\t", b" \t", b"  "]) + shown
    if b"\n" in line:
        line = line.replace(b"\n", b"")
    if rng.random() < 0.1:
        line += b"\r"
    return line


OPTIONS = [
    "-c", "--check", "--chec", "--c", "-cw", "-wc", "-w", "--warn", "--quiet", "--qu",
    "--status", "--stat", "--strict", "--str", "--st", "--s", "--ignore-missing", "--ign",
    "-x", "--foo", "--tag", "-b", "-t", "-z", "--check=1", "--quiet=", "-c-", "--t", "--=x",
    "--", "-", "-cz",
]


PROGRAMS = {"md5": "md5sum", "sha1": "sha1sum", "sha224": "sha224sum", "sha256": "sha256sum",
            "sha384": "sha384sum", "sha512": "sha512sum", "blake2b": "b2sum"}
# The options of the programs' writing mode, and b2sum's lengths, right and wrong.
WRITE_OPTIONS = ["-b", "-t", "--tag", "-z", "--binary", "--text", "--zero", "--ta", "-bz",
                 "--quiet", "--strict", "-w", "--ignore-missing", "-x", "--", "-", "--tag=1"]
LENGTHS = ["8", "16", "256", "512", "0", "7", "520", "x", "-8", " 8", "+16", "010", "",
           "99999999999999999999999", "18446744073709551608"]


def run(argv, stdin_bytes, cwd):
    under_wine = EMULATOR and argv[0] not in ["md5sum"] + list(PROGRAMS.values())
    if under_wine:
        argv = EMULATOR + argv
    result = subprocess.run(argv, input=stdin_bytes, capture_output=True, cwd=cwd, env=ENV,
                            timeout=120, check=False)
    out, err = result.stdout, result.stderr
    if under_wine:
        # The console's line ends, and Wine's own notices.
        out = out.replace(b"\r\n", b"\n")
        err = b"".join(line for line in err.replace(b"\r\n", b"\n").splitlines(True)
                       if not line.startswith(b"wine: "))
    return result.returncode, out, err


def as_hashfile(stderr, program=b"md5sum"):
    lines = stderr.split(b"\n")
    out = []
    for line in lines:
        if line.startswith(program + b": "):
            line = b"hashfile: " + line[len(program) + 2:]
        out.append(line.replace(b"Try '" + program + b" --help'", b"Try 'hashfile --help'"))
    return b"\n".join(out)


def file_name(rng, i):
    """The name of the i-th file of a run: random, one path part, not an option, and on Windows
    one that Windows holds."""
    name = random_name(rng).replace(b"/", b"_") + b"%d" % i
    if name.startswith(b"-"):
        name = b"_" + name
    if EMULATOR:
        name = bytes(c for c in name if c not in NOT_IN_WINDOWS_NAMES) or b"f"
        name += b"-%d" % i
    return name


def differential(hashfile, cases, seed):
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="hashfile-differential-")
    failures = 0
    try:
        files, digests = [], {}
        for i in range(40):
            name = file_name(rng, i)
            content = os.urandom(rng.choice([0, 1, 100, 70000]))
            with open(os.path.join(work.encode(), name), "wb") as f:
                f.write(content)
            files.append(name)
            proc = subprocess.run(["md5sum"], input=content, capture_output=True, check=True)
            digests[name] = proc.stdout[:32]
        os.mkdir(os.path.join(work, "folder"))
        files.append(b"folder")
        for case in range(cases):
            lists = []
            for k in range(rng.randint(1, 3)):
                lines = [random_line(rng, files, digests) for _ in range(rng.randint(0, 12))]
                body = b"\n".join(lines) + (b"\n" if rng.random() < 0.8 else b"")
                list_name = "list%d-%d.md5" % (case, k)
                with open(os.path.join(work, list_name), "wb") as f:
                    f.write(body)
                lists.append(list_name)
            words = [rng.choice(OPTIONS) for _ in range(rng.randint(0, 3))]
            if rng.random() < 0.85:
                words.insert(0, rng.choice(["-c", "--check", "--che", "-cw"]))
            for list_name in lists:
                words.insert(rng.randint(0, len(words)), list_name)
            if rng.random() < 0.1:
                words.insert(rng.randint(0, len(words)), rng.choice(["missing-list", "folder"]))
            stdin_bytes = b""
            if rng.random() < 0.2:
                stdin_bytes = b"\n".join(random_line(rng, files, digests) for _ in range(4))
            want = run(["md5sum"] + words, stdin_bytes, work)
            is_usage = b"Try 'md5sum --help'" in want[2]
            is_help = want[1].startswith(b"Usage:") or want[1].startswith(b"md5sum (GNU")
            options = words[:words.index("--")] if "--" in words else words
            checks = any(w in ("-c", "--check", "--che", "--chec", "--c", "-cw", "-wc", "-cz")
                         for w in options)
            if is_help or not (checks or is_usage):
                continue
            got = run([hashfile] + words, stdin_bytes, work)
            want = (want[0], want[1], as_hashfile(want[2]))
            if got != want:
                failures += 1
                if failures <= 5:
                    print("case %d: %r" % (case, words))
                    for what, g, w in zip(("status", "stdout", "stderr"), got, want):
                        if g != w:
                            if isinstance(g, bytes):
                                g, w = g[:600], w[:600]
                            print("  %s: hashfile %r\n  %s: md5sum   %r" % (what, g, what, w))
    finally:
        shutil.rmtree(work)
    return failures


def offered(hashfile, algorithm):
    """Whether this build's table computes `algorithm` for -a."""
    got = run([hashfile, "-a", algorithm, "--version"], b"", None)
    return got[0] == 0


def random_options(rng, algorithm, choices):
    words = [rng.choice(choices) for _ in range(rng.randint(0, 3))]
    if algorithm == "blake2b" and rng.random() < 0.5:
        words.insert(rng.randint(0, len(words)), rng.choice(["-l", "--length", "--le"]))
        words.insert(words.index(next(w for w in words if w in ("-l", "--length", "--le"))) + 1,
                     rng.choice(LENGTHS))
    return words


def programs(hashfile, cases, seed):
    """hashfile -a ALGORITHM against the algorithm's own program: writing random files' lines
    (every form and option, names with escapes, missing files, folders, standard input), then
    checking the lists that the program wrote, damaged at random, under random options."""
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="hashfile-programs-")
    failures = 0
    try:
        files = []
        for i in range(12):
            name = file_name(rng, i)
            with open(os.path.join(work.encode(), name), "wb") as f:
                f.write(os.urandom(rng.choice([0, 1, 100, 70000])))
            files.append(name.decode("utf-8", "surrogateescape"))
        os.mkdir(os.path.join(work, "folder"))
        for algorithm, program in PROGRAMS.items():
            # Every program's algorithm has its engine: one that this build lacks is a failure,
            # never a program passed over.
            if not offered(hashfile, algorithm):
                print("programs: -a %s: expected %s's algorithm, got no such -a"
                      % (algorithm, program))
                failures += 1
                continue
            for case in range(cases):
                checking = rng.random() < 0.5
                stdin_bytes = os.urandom(rng.randint(0, 300)) if rng.random() < 0.3 else b""
                if checking:
                    # A list written by the program, with lines damaged or added at random.
                    written = rng.sample(files, rng.randint(1, 5))
                    form = rng.choice([[], ["--tag"], ["-b"]])
                    if algorithm == "blake2b" and rng.random() < 0.5:
                        form += ["-l", rng.choice(["8", "128", "504"])]
                    body = subprocess.run([program] + form + ["--"] + written, cwd=work,
                                          capture_output=True, env=ENV, check=False).stdout
                    lines = body.split(b"\n")
                    for _ in range(rng.randint(0, 3)):
                        at = rng.randrange(len(lines))
                        damage = rng.randrange(5)
                        if damage == 0:
                            lines[at] = lines[at][:rng.randint(0, len(lines[at]))]
                        elif damage == 1:
                            lines.insert(at, random_line(rng, [os.fsencode(n) for n in files], {}))
                        elif damage == 2:
                            lines[at] = lines[at].replace(b"a", b"b", 1)
                        elif damage == 3:
                            lines.insert(at, b"MD5 (x) = " + b"0" * 32)
                        else:
                            lines[at] = lines[at] + b"\r"
                    with open(os.path.join(work, "list"), "wb") as f:
                        f.write(b"\n".join(lines))
                    words = random_options(rng, algorithm, OPTIONS[:20]) + ["-c", "list"]
                    rng.shuffle(words)
                else:
                    words = random_options(rng, algorithm, WRITE_OPTIONS)
                    for name in rng.sample(files, rng.randint(0, 4)):
                        words.insert(rng.randint(0, len(words)), name)
                    if rng.random() < 0.2:
                        words.insert(rng.randint(0, len(words)), rng.choice(["missing", "folder"]))
                want = run([program] + words, stdin_bytes, work)
                got = run([hashfile, "-a", algorithm] + words, stdin_bytes, work)
                want = (want[0], want[1], as_hashfile(want[2], program.encode()))
                if got != want:
                    failures += 1
                    if failures <= 5:
                        print("%s case %d: %r" % (program, case, words))
                        for what, g, w in zip(("status", "stdout", "stderr"), got, want):
                            if g != w:
                                if isinstance(g, bytes):
                                    g, w = g[:600], w[:600]
                                print("  %s: hashfile %r\n  %s: %s %r" % (what, g, what, program, w))
    finally:
        shutil.rmtree(work)
    return failures


def quoting(hashfile, seed):
    """3,000 random names, none of them a file, in one list: each report quotes its name."""
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="hashfile-quoting-")
    try:
        names = [random_name(rng) for _ in range(3000)]
        lines = []
        for name in names:
            if b"\n" in name or b"\\" in name or b"\r" in name:
                lines.append(b"\\" + b"0" * 32 + b"  " + escaped(name))
            else:
                lines.append(b"0" * 32 + b"  " + name)
        with open(os.path.join(work, "names.md5"), "wb") as f:
            f.write(b"\n".join(lines) + b"\n")
        want = run(["md5sum", "-c", "names.md5"], b"", work)
        got = run([hashfile, "-c", "names.md5"], b"", work)
        want = (want[0], want[1], as_hashfile(want[2]))
        if got == want:
            return 0
        for g, w in zip(got[2].split(b"\n"), want[2].split(b"\n")):
            if g != w:
                print("quoting: hashfile %r\n         md5sum   %r" % (g, w))
                break
        return 1
    finally:
        shutil.rmtree(work)


def read_until(fd, seen, want, limit):
    """Reads the pseudo-terminal `fd` until `want` shows or `limit` seconds pass."""
    start = time.monotonic()
    while want not in seen and time.monotonic() - start < limit:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                seen += os.read(fd, 1024)
            except OSError:
                break
    return seen


@contextlib.contextmanager
def file_then_fifo(prefix):
    """A scratch folder holding a file "a" ("abc"), a FIFO "slow" and "list", which names both
    with the digest of "abc"."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        with open(os.path.join(work, "a"), "wb") as f:
            f.write(b"abc")
        os.mkfifo(os.path.join(work, "slow"))
        with open(os.path.join(work, "list"), "wb") as f:
            f.write(b"900150983cd24fb0d6963f7d28e17f72  a\n"
                    b"900150983cd24fb0d6963f7d28e17f72  slow\n")
        yield work
    finally:
        shutil.rmtree(work)


def terminal(hashfile):
    """On a terminal each result shows at once: the first file's before the second, a FIFO that
    is fed a second later, is read."""
    with file_then_fifo("hashfile-terminal-") as work:
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.execve(hashfile, [hashfile, "-c", "list"], ENV)
        start = time.monotonic()
        seen = read_until(fd, b"", b"a: OK", 5)
        first = time.monotonic() - start
        # Shown while the FIFO is still unfed: held back, it would show only after it.
        shown_first = b"a: OK" in seen
        with open(os.path.join(work, "slow"), "wb") as f:
            f.write(b"abc")
        seen = read_until(fd, seen, b"slow: OK", 5)
        os.waitpid(pid, 0)
        if not shown_first or b"a: OK\r\nslow: OK" not in seen:
            print("terminal: first result after %.2f s; output %r" % (first, seen))
            return 1
        return 0


def piped(hashfile):
    """To a pipe too, as md5sum writes it, each result goes out at once: the first file's before
    the next, a FIFO fed a second later, is read."""
    with file_then_fifo("hashfile-piped-") as work:
        process = subprocess.Popen([hashfile, "-c", "list"], cwd=work, env=ENV,
                                   stdout=subprocess.PIPE)
        ready, _, _ = select.select([process.stdout], [], [], 5)
        first = os.read(process.stdout.fileno(), 1024) if ready else b""
        with open(os.path.join(work, "slow"), "wb") as f:
            f.write(b"abc")
        rest, _ = process.communicate(timeout=60)
        if first != b"a: OK\n" or rest != b"slow: OK\n":
            print("piped: first %r, then %r" % (first, rest))
            return 1
        return 0


def typed_list(hashfile):
    """A list on standard input fed a line at a time (as typed, or through a slow pipe): each
    line's result shows before the next line comes, not at the list's end."""
    work = tempfile.mkdtemp(prefix="hashfile-typed-")
    try:
        with open(os.path.join(work, "a"), "wb") as f:
            f.write(b"abc")
        read_end, write_end = os.pipe()
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(work)
            os.dup2(read_end, 0)
            os.close(write_end)
            os.execve(hashfile, [hashfile, "-c"], ENV)
        os.close(read_end)
        os.write(write_end, b"900150983cd24fb0d6963f7d28e17f72  a\n")
        seen = read_until(fd, b"", b"a: OK", 5)
        shown_at_once = b"a: OK" in seen
        os.write(write_end, b"900150983cd24fb0d6963f7d28e17f72  a\n")
        os.close(write_end)
        seen = read_until(fd, seen, b"a: OK\r\na: OK", 5)
        os.waitpid(pid, 0)
        if not shown_at_once or b"a: OK\r\na: OK" not in seen:
            print("typed list: output %r (the first result shown before the second line: %s)"
                  % (seen, shown_at_once))
            return 1
        return 0
    finally:
        shutil.rmtree(work)


def main():
    args = sys.argv[1:]
    if "--emulator" in args:
        EMULATOR.extend(os.path.abspath(a) if os.path.exists(a) else a
                        for a in args[args.index("--emulator") + 1:])
        args = args[:args.index("--emulator")]
    hashfile = os.path.abspath(args[0])
    cases = int(args[1]) if len(args) > 1 else 400
    seed = int(args[2]) if len(args) > 2 else 29
    failures = differential(hashfile, cases, seed) + quoting(hashfile, seed)
    failures += programs(hashfile, max(4, cases // 10), seed)
    if not EMULATOR:
        failures += terminal(hashfile) + piped(hashfile) + typed_list(hashfile)
    if failures:
        print("hashfile_differential: %d failures" % failures)
        sys.exit(1)
    print("hashfile_differential: %d cases and 3,000 names as md5sum%s"
          % (cases, "" if EMULATOR else ", the terminal at once"))


if __name__ == "__main__":
    main()
