#!/usr/bin/env bash
# Checks a release archive against the source: checks out the commit that its BUILDINFO names in
# a scratch clone of this repository (the working tree is left alone), rebuilds the release there
# with scripts/release.sh under the archive's source date, removes the signatures from the
# archive's programs, and compares every file with the rebuild's, byte for byte. One line per
# file says "same" or "differs"; toolchain packages whose versions differ from BUILDINFO's are
# named, since a different compiler gives different bytes without any tampering. The exit status
# is 0 only when every file is the same, 1 when one differs, 2 when it cannot check (a bad
# argument, a failed rebuild).
#
# Usage: verify-release.sh ARCHIVE.zip
# HASHDROP_VERIFY_TREE=DIR compares with the release tree already built in DIR instead of a fresh
# clone and rebuild (the tests use it to check several archives against one build).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "verify-release.sh: $*" >&2
  exit 2
}
(($# == 1)) || fail "usage: verify-release.sh ARCHIVE.zip"
archive=$1
[ -e "$archive" ] || fail "no such file: $archive"
[ -f "$archive" ] || fail "not a release archive (not a file): $archive"
archive=$(cd "$(dirname "$archive")" && pwd)/$(basename "$archive")

scratch=$(mktemp -d -t hashdrop-verify.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM

# Unpacks the archive: one folder, HashDrop-<version>-win64 (or -signed), holding BUILDINFO.
top=$(/usr/bin/python3 - "$archive" "$scratch/archive" <<'PY'
import re, sys, zipfile
try:
    z = zipfile.ZipFile(sys.argv[1])
    names = z.namelist()
except (zipfile.BadZipFile, OSError):
    sys.exit(1)
tops = {n.split("/", 1)[0] for n in names}
top = tops.pop() if len(tops) == 1 else ""
if not re.fullmatch(r"HashDrop-[0-9.]+-win64(-signed)?", top) or top + "/BUILDINFO" not in names \
        or any(n.startswith("/") or ".." in n.split("/") for n in names):
    sys.exit(1)
z.extractall(sys.argv[2])
print(top)
PY
) || fail "not a release archive (no HashDrop-<version>-win64 folder with BUILDINFO): $archive"
files=$scratch/archive/$top
field() { sed -n "s/^$1: //p" "$2"; }
commit=$(field Commit "$files/BUILDINFO")
epoch=$(field Source-Date-Epoch "$files/BUILDINFO")
[[ $epoch =~ ^[0-9]+$ ]] || fail "not a release archive (BUILDINFO has no Source-Date-Epoch): $archive"

# The commit: in this repository, and the very tree that was built.
tree=${HASHDROP_VERIFY_TREE:-}
case $commit in
  none) fail "$archive was built from a source that is no git checkout: there is no commit to rebuild" ;;
  *-dirty) [ -n "$tree" ] || fail "$archive was built from uncommitted changes to ${commit%-dirty}: it cannot be rebuilt" ;;
esac
[[ ${commit%-dirty} =~ ^[0-9a-f]{40}$ ]] && git -C "$repo" cat-file -e "${commit%-dirty}^{commit}" 2>/dev/null ||
  fail "commit ${commit%-dirty} (BUILDINFO of $archive) is not in the repository $repo"

if [ -z "$tree" ]; then
  echo "rebuilding commit $commit in $scratch/source (about a minute)"
  # --shared: the clone sees every object of this repository, a commit on no branch too.
  git clone -q --shared --no-checkout "$repo" "$scratch/source"
  git -C "$scratch/source" checkout -q --detach "$commit"
  (cd "$scratch/source" && SOURCE_DATE_EPOCH=$epoch scripts/release.sh >"$scratch/build.log" 2>&1) || {
    tail -n 20 "$scratch/build.log" >&2
    fail "the rebuild of $commit failed"
  }
  tree=$scratch/source/build/windows-release
fi
unsigned=$(ls "$tree"/HashDrop-*-win64.zip 2>/dev/null) || fail "no release archive in $tree"
/usr/bin/python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$unsigned" "$scratch/rebuild"
rebuilt=$scratch/rebuild/$(basename "$unsigned" .zip)

# What each of the archive's files must be. A signed archive's read-me is the signed one, and its
# sums are those of its own files, the signed programs.
signed=false
[[ $top == *-signed ]] && signed=true && cp "$tree/res/readme-signed.txt" "$rebuilt/readme.txt"
differ=0
line() {
  echo "$1: $2"
  [ "$2" = same ] || differ=$((differ + 1))
}
mkdir "$scratch/unsigned"
for name in $( (ls "$files" && ls "$rebuilt") | sort -u); do
  if [ ! -e "$rebuilt/$name" ]; then
    line "$name" "differs (not in the release)"
  elif [ ! -e "$files/$name" ]; then
    line "$name" "differs (missing from the archive)"
  elif [ "$name" = SHA256SUMS ] && $signed; then
    /usr/bin/python3 "$repo/cmake/release_zip.py" --sums $(ls -d "$files"/* | grep -v /SHA256SUMS$) \
      >"$scratch/SHA256SUMS"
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
  cmp -s "$archive" "$unsigned" && line "$(basename "$archive") (the archive itself)" same ||
    line "$(basename "$archive") (the archive itself)" differs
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
