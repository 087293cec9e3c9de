#!/usr/bin/env bash
# Checks a release archive against the source: checks out the commit that its BUILDINFO names in
# a scratch clone of this repository (the working tree is left alone), rebuilds the release there
# with scripts/release.sh under the archive's source date, removes the signatures from the
# archive's programs, and compares every file with the rebuild's, byte for byte. One line per
# file says "same" or "differs"; toolchain packages whose versions differ from BUILDINFO's are
# named, since a different compiler gives different bytes without any tampering.
#
# The archive is hostile input until it is shown to be the release: its entries are read from the
# ZIP's directory and checked before anything is unpacked (the five files of the release in one
# top folder, each once, each a regular file of bounded size), and its commit is rebuilt only
# when a branch or a tag of this repository reaches it, since the rebuild runs that commit's own
# scripts. The exit status is 0 only when every file is the same, 1 when one differs, 2 when it
# cannot check (a bad or corrupt archive, a commit on no branch or tag, a missing tool, a failed
# clone or rebuild), said in one line.
#
# Usage: verify-release.sh ARCHIVE.zip
# HASHDROP_VERIFY_TREE=DIR compares with the release tree already built in DIR instead of a fresh
# clone and rebuild (the tests use it to check several archives against one build).
set -euo pipefail

fail() {
  echo "verify-release.sh: $*" >&2
  exit 2
}
# A step that fails unexpectedly is a check that could not be made, never a difference.
trap 'fail "step failed at line $LINENO (exit status $?)"' ERR

# The folder that a command prints, kept whole: $( ) would drop a newline that ends its name.
folder() {
  local path
  path=$(cd "$1" && pwd && echo .)
  printf '%s' "${path%$'\n.'}"
}

(($# == 1)) || fail "usage: verify-release.sh ARCHIVE.zip"
archive=$1
[ -e "$archive" ] || fail "no such file: $archive"
[ -f "$archive" ] || fail "not a release archive (not a file): $archive"
case $archive in /*) ;; *) archive=$PWD/$archive ;; esac
repo=$(folder "$(dirname "$0")/..")
tree=${HASHDROP_VERIFY_TREE:-}
case $tree in "" | /*) ;; *) tree=$PWD/$tree ;; esac
command -v git >/dev/null || fail "git is not installed: it clones the commit to rebuild"
[ -x /usr/bin/python3 ] || fail "python3 is not installed: it reads the archive"

scratch=$(mktemp -d -t hashdrop-verify.XXXXXX)
case $scratch in /*) ;; *) scratch=$PWD/$scratch ;; esac
trap 'rm -rf "$scratch"' EXIT
trap 'exit 2' HUP INT TERM

# Unpacks a release archive into a folder after checking its entries from the ZIP's directory:
# exactly the five files in one top folder HashDrop-<version>-win64 (or -signed), each once and
# no larger than 16 MiB (the programs are some 200 KB), each a regular file. Prints the top
# folder's name, or why the archive is not a release archive, with exit status 1.
unpack() {
  /usr/bin/python3 - "$1" "$2" <<'PY'
import os, re, stat, sys, zipfile

FILES = {"BUILDINFO", "HashDrop.exe", "SHA256SUMS", "hashfile.exe", "readme.txt"}
LIMIT = 16 << 20
UNIX = 3  # "made by" system of the modes in external_attr
DIRECTORY = 0x10  # the MS-DOS folder attribute


def refuse(why):
    print(why.replace("\n", " "))
    sys.exit(1)


def check(z):
    """The top folder's name, or refuses the archive."""
    infos = z.infolist()
    tops = {i.filename.split("/", 1)[0] for i in infos}
    if len(tops) != 1:
        refuse("not one top folder")
    top = tops.pop()
    if not re.fullmatch(r"HashDrop-[0-9]+(\.[0-9]+)*-win64(-signed)?", top):
        refuse("no HashDrop-<version>-win64 folder")
    seen = set()
    for info in infos:
        mode = info.external_attr >> 16
        if info.filename == top + "/":
            if top in seen or (info.create_system == UNIX and not stat.S_ISDIR(mode)):
                refuse("its folder is not one folder entry")
            seen.add(top)
            continue
        name = info.filename[len(top) + 1:]
        if name not in FILES:
            refuse("%r is not a file of the release" % name)
        if name in seen:
            refuse("%s appears twice" % name)
        seen.add(name)
        if info.create_system != UNIX or not stat.S_ISREG(mode) \
                or info.external_attr & DIRECTORY:
            refuse("%s is not a regular file" % name)
        if info.file_size > LIMIT:
            refuse("%s is larger than %d MiB" % (name, LIMIT >> 20))
    missing = sorted(FILES - seen)
    if missing:
        refuse("no %s" % ", ".join(missing))
    return top


try:
    with zipfile.ZipFile(sys.argv[1]) as z:
        top = check(z)
        os.makedirs(os.path.join(sys.argv[2], top))
        for info in z.infolist():
            if info.is_dir():
                continue
            # The reader stops at the size that the directory gives and checks the CRC there.
            with z.open(info) as f:
                data = f.read(LIMIT + 1)
            with open(os.path.join(sys.argv[2], info.filename), "xb") as out:
                out.write(data)
except SystemExit:
    raise
except Exception as e:  # whatever a damaged archive makes the reader raise
    refuse("corrupt: %s" % e)
print(top)
PY
}

if ! top=$(unpack "$archive" "$scratch/archive"); then
  fail "not a release archive ($top): $archive"
fi
files=$scratch/archive/$top
signed=false
[[ $top == *-signed ]] && signed=true
if $signed && ! command -v osslsigncode >/dev/null; then
  fail "osslsigncode is not installed: it removes the signatures to compare the programs"
fi
field() { sed -n "s/^$1: //p" "$2"; }
commit=$(field Commit "$files/BUILDINFO")
epoch=$(field Source-Date-Epoch "$files/BUILDINFO")
[[ $epoch =~ ^[0-9]+$ ]] || fail "not a release archive (BUILDINFO has no Source-Date-Epoch): $archive"

# The commit: in this repository, the very tree that was built, and published on a branch or a
# tag. The rebuild runs the commit's own scripts (release.sh, install-deps.sh): a commit on no
# branch or tag (a fetched pull request, an abandoned rebase) is never run.
case $commit in
  none) fail "$archive was built from a source that is no git checkout: there is no commit to rebuild" ;;
  *-dirty) [ -n "$tree" ] || fail "$archive was built from uncommitted changes to ${commit%-dirty}: it cannot be rebuilt" ;;
esac
commit=${commit%-dirty}
[[ $commit =~ ^[0-9a-f]{40}$ ]] && git -C "$repo" cat-file -e "$commit^{commit}" 2>/dev/null ||
  fail "commit $commit (BUILDINFO of $archive) is not in the repository $repo"
mapfile -t refs < <(git -C "$repo" for-each-ref --contains "$commit" --format='%(refname)' \
  refs/heads refs/tags refs/remotes)
((${#refs[@]})) || fail "commit $commit (BUILDINFO of $archive) is on no branch or tag of" \
  "$repo: its scripts are not run"
printf -v named '%s, ' "${refs[@]:0:5}"
((${#refs[@]} <= 5)) || named+="$((${#refs[@]} - 5)) more, "
echo "commit $commit is on ${named%, }"

if [ -z "$tree" ]; then
  echo "rebuilding commit $commit in $scratch/source (about a minute)"
  git clone -q --shared --no-checkout "$repo" "$scratch/source" >"$scratch/git.log" 2>&1 ||
    fail "could not clone $repo: $(tail -n 1 "$scratch/git.log")"
  git -C "$scratch/source" checkout -q --detach "$commit" >"$scratch/git.log" 2>&1 ||
    fail "could not check out $commit: $(tail -n 1 "$scratch/git.log")"
  (cd "$scratch/source" && SOURCE_DATE_EPOCH=$epoch scripts/release.sh >"$scratch/build.log" 2>&1) || {
    tail -n 20 "$scratch/build.log" >&2
    fail "the rebuild of $commit failed"
  }
  tree=$scratch/source/build/windows-release
fi
archives=("$tree"/HashDrop-*-win64.zip)
((${#archives[@]} == 1)) && [ -f "${archives[0]}" ] || fail "no release archive in $tree"
unsigned=${archives[0]}
if ! release=$(unpack "$unsigned" "$scratch/rebuild"); then
  fail "the rebuilt archive is not a release archive ($release): $unsigned"
fi
rebuilt=$scratch/rebuild/$release

# What each of the archive's files must be. A signed archive's read-me is the signed one, and its
# sums are those of its own files, the signed programs.
$signed && cp "$tree/res/readme-signed.txt" "$rebuilt/readme.txt"
differ=0
line() {
  echo "$1: $2"
  [ "$2" = same ] || differ=$((differ + 1))
}
# The version in the folder's name is the rebuild's.
[ "${top%-signed}" = "$release" ] ||
  line "$top/ (the archive's folder)" "differs (the rebuild's is $release/)"
mkdir "$scratch/unsigned"
for name in BUILDINFO HashDrop.exe SHA256SUMS hashfile.exe readme.txt; do
  if [ "$name" = SHA256SUMS ] && $signed; then
    /usr/bin/python3 "$repo/cmake/release_zip.py" --sums "$files/BUILDINFO" \
      "$files/HashDrop.exe" "$files/hashfile.exe" "$files/readme.txt" >"$scratch/SHA256SUMS"
    cmp -s "$scratch/SHA256SUMS" "$files/$name" && line "$name" same || line "$name" differs
  elif [[ $name == *.exe ]] && $signed; then
    if osslsigncode remove-signature -in "$files/$name" -out "$scratch/unsigned/$name" \
      >"$scratch/remove.log" 2>&1; then
      cmp -s "$scratch/unsigned/$name" "$rebuilt/$name" && line "$name" same || line "$name" differs
    else
      line "$name" "differs (no signature to remove)"
    fi
  else
    cmp -s "$files/$name" "$rebuilt/$name" && line "$name" same || line "$name" differs
  fi
done
# An unsigned archive is the rebuild's, entries, dates and modes included.
if ! $signed; then
  cmp -s "$archive" "$unsigned" && line "${archive##*/} (the archive itself)" same ||
    line "${archive##*/} (the archive itself)" differs
fi

# The toolchain: packages whose versions differ from those that built the archive.
packages() { sed -n 's/^ \([^ ]*\) (= \(.*\)),\{0,1\}$/\1 \2/p' "$1" | sort; }
join -a 1 -a 2 -e - -o 0,1.2,2.2 <(packages "$files/BUILDINFO") <(packages "$tree/BUILDINFO") |
  while read -r package built here; do
    case $built/$here in
      */-) echo "toolchain: $package $built in BUILDINFO, not used here" ;;
      -/*) echo "toolchain: $package $here here, not in BUILDINFO" ;;
      *) [ "$built" = "$here" ] || echo "toolchain: $package $here here, $built in BUILDINFO" ;;
    esac
  done

if ((differ)); then
  echo "verify-release.sh: $differ of the files differ from the rebuild of commit $commit" >&2
  exit 1
fi
echo "every file is the same as in the rebuild of commit $commit"
