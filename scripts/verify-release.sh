#!/usr/bin/env bash
# Checks a release archive against the source: checks out the commit that its BUILDINFO names in
# a scratch clone of this repository (the working tree is left alone), rebuilds the release there
# with scripts/release.sh under the archive's source date, and compares every file with the
# rebuild's, byte for byte. One line per file says "same" or "differs"; toolchain packages whose
# versions differ from BUILDINFO's are named, since a different compiler gives different bytes
# without any tampering.
#
# The archive is hostile input until it is shown to be the release. Its entries are read from the
# ZIP's directory and checked before anything is unpacked (the five files of the release in one
# top folder, each once, each a regular file of bounded size), and BUILDINFO's lines against
# their grammar before any is used or printed. Then the archive must be, byte for byte, what the
# release's own packer (cmake/release_zip.py of its commit) makes of those five files under its
# source date: one reading, whatever the unzip program, with no second directory, extra field,
# comment or bytes around it. Its commit is rebuilt only when a branch of this repository or of
# its remote origin reaches it, or the ref named by --ref: the rebuild runs that commit's own
# scripts. A signed program must be signed by the publisher's very certificate
# (release/publisher.pem, or --publisher) with one signature and nothing else in its certificate
# table, and nothing unsigned in the signature but the publisher's certificates and timestamps;
# the signature removed, it must be the rebuild's program.
#
# The exit status is 0 only when every file is the same, 1 when one differs, 2 when it cannot
# check (a bad or corrupt archive, a commit on no trusted ref, a missing tool or certificate, a
# failed clone or rebuild), said in one line.
#
# Usage: verify-release.sh [--publisher CERT.pem] [--ref REF]... ARCHIVE.zip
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

usage="usage: verify-release.sh [--publisher CERT.pem] [--ref REF]... ARCHIVE.zip"
repo=$(folder "$(dirname "$0")/..")
publisher=$repo/release/publisher.pem trusted=()
while (($# > 1)); do
  case $1 in
    --publisher) (($# > 2)) || fail "$usage"; publisher=$2 && shift 2 ;;
    --ref) (($# > 2)) || fail "$usage"; trusted+=("$2") && shift 2 ;;
    *) fail "$usage" ;;
  esac
done
(($# == 1)) || fail "$usage"
archive=$1
[ -e "$archive" ] || fail "no such file: $archive"
[ -f "$archive" ] || fail "not a release archive (not a file): $archive"
case $archive in /*) ;; *) archive=$PWD/$archive ;; esac
tree=${HASHDROP_VERIFY_TREE:-}
case $tree in "" | /*) ;; *) tree=$PWD/$tree ;; esac
command -v git >/dev/null || fail "git is not installed: it clones the commit to rebuild"
[ -x /usr/bin/python3 ] || fail "python3 is not installed: it reads the archive"

scratch=$(mktemp -d -t hashdrop-verify.XXXXXX)
case $scratch in /*) ;; *) scratch=$PWD/$scratch ;; esac
trap 'rm -rf "$scratch"' EXIT
trap 'exit 2' HUP INT TERM

# The archive's parts are checked by release_check.py before a byte of them is used or printed.
check() { /usr/bin/python3 "$repo/cmake/release_check.py" "$@"; }

top=$(check unpack "$archive" "$scratch/archive") || fail "not a release archive ($top): $archive"
files=$scratch/archive/$top
# Signed is what the archive's name and its folder's name both say.
signed=false
case ${archive##*/}/$top in
  *-signed.zip/*-signed) signed=true ;;
  *-signed.zip/* | */*-signed)
    fail "not a release archive (its name and its folder's disagree on whether it is" \
      "signed): $archive" ;;
esac
fields=$(check buildinfo "$files/BUILDINFO") || fail "not a release archive ($fields): $archive"
read -r commit epoch <<<"$fields"
if $signed; then
  command -v osslsigncode >/dev/null ||
    fail "osslsigncode is not installed: it checks and removes the signatures to compare the" \
      "programs"
  [ -f "$publisher" ] || fail "no publisher's certificate ($publisher) to check the signatures" \
    "of $archive against: name one with --publisher CERT.pem"
  fingerprint=$(openssl x509 -in "$publisher" -outform DER 2>/dev/null | sha256sum) ||
    fail "not a PEM certificate: $publisher"
  fingerprint=${fingerprint%% *}
fi

# The commit: in this repository, the very tree that was built, and published on a trusted ref.
# The rebuild runs the commit's own scripts (release.sh, install-deps.sh): a commit that only a
# fetched pull request, another remote's branch or a tag reaches is never run.
case $commit in
  none) fail "$archive was built from a source that is no git checkout: there is no commit to rebuild" ;;
  *-dirty) [ -n "$tree" ] || fail "$archive was built from uncommitted changes to ${commit%-dirty}: it cannot be rebuilt" ;;
esac
commit=${commit%-dirty}
git -C "$repo" cat-file -e "$commit^{commit}" 2>/dev/null ||
  fail "commit $commit (BUILDINFO of $archive) is not in the repository $repo"
mapfile -t refs < <(git -C "$repo" for-each-ref --contains "$commit" --format='%(refname)' \
  refs/heads refs/remotes/origin)
for ref in ${trusted[@]+"${trusted[@]}"}; do
  git -C "$repo" rev-parse -q --verify "$ref^{commit}" >/dev/null ||
    fail "--ref $ref names no commit of $repo"
  git -C "$repo" merge-base --is-ancestor "$commit" "$ref" 2>/dev/null && refs+=("$ref")
done
((${#refs[@]})) || fail "commit $commit (BUILDINFO of $archive) is on no branch of $repo or of" \
  "its remote origin, nor on a ref named by --ref: its scripts are not run"
printf -v named '%s, ' "${refs[@]:0:5}"
((${#refs[@]} <= 5)) || named+="$((${#refs[@]} - 5)) more, "
echo "commit $commit is on ${named%, }"

# One reading: the archive is exactly the packer's bytes of its files, or it is no release's.
git -C "$repo" show "$commit:cmake/release_zip.py" >"$scratch/release_zip.py" 2>/dev/null ||
  fail "could not read cmake/release_zip.py of commit $commit, to pack the archive's files with"
pack() { SOURCE_DATE_EPOCH=$epoch /usr/bin/python3 "$scratch/release_zip.py" "$@"; }
mkdir "$scratch/repacked"
pack "$scratch/repacked/$top.zip" "$files/BUILDINFO" "$files/HashDrop.exe" \
  "$files/hashfile.exe" "$files/readme.txt" >"$scratch/pack.log" 2>&1 ||
  fail "could not pack the archive's files: $(tail -n 1 "$scratch/pack.log")"
cmp -s "$scratch/repacked/$top.zip" "$archive" ||
  fail "not a release archive (its bytes are not the release packer's of its files: another" \
    "reading of it may unpack other files): $archive"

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
if ! release=$(check unpack "$unsigned" "$scratch/rebuild"); then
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
# A signed program: signed by the publisher's certificate, one signature in its certificate
# table with nothing unsigned in it but the publisher's certificates and timestamps, and without
# it the rebuild's program. The signer is asked first, so that another publisher's signature is
# named as such rather than by the certificate that it carries.
signed_program() {
  local why
  if ! osslsigncode verify -CAfile "$publisher" -require-leaf-hash "sha256:$fingerprint" \
    -in "$files/$1" >"$scratch/verify.log" 2>&1; then
    line "$1" "differs (its signature is not the publisher's, or does not verify)"
  elif ! why=$(check certificate-table "$files/$1" "$publisher"); then
    line "$1" "differs ($why)"
  elif ! osslsigncode remove-signature -in "$files/$1" -out "$scratch/unsigned/$1" \
    >"$scratch/remove.log" 2>&1; then
    line "$1" "differs (no signature to remove)"
  else
    cmp -s "$scratch/unsigned/$1" "$rebuilt/$1" && line "$1" same || line "$1" differs
  fi
}
# The version in the folder's name is the rebuild's.
[ "${top%-signed}" = "$release" ] ||
  line "$top/ (the archive's folder)" "differs (the rebuild's is $release/)"
mkdir "$scratch/unsigned"
for name in BUILDINFO HashDrop.exe SHA256SUMS hashfile.exe readme.txt; do
  if [ "$name" = SHA256SUMS ] && $signed; then
    pack --sums "$files/BUILDINFO" "$files/HashDrop.exe" "$files/hashfile.exe" \
      "$files/readme.txt" >"$scratch/SHA256SUMS"
    cmp -s "$scratch/SHA256SUMS" "$files/$name" && line "$name" same || line "$name" differs
  elif [[ $name == *.exe ]] && $signed; then
    signed_program "$name"
  else
    cmp -s "$files/$name" "$rebuilt/$name" && line "$name" same || line "$name" differs
  fi
done
# An unsigned archive is the rebuild's, entries, dates and modes included.
if ! $signed; then
  cmp -s "$archive" "$unsigned" && line "${archive##*/} (the archive itself)" same ||
    line "${archive##*/} (the archive itself)" differs
fi

# The toolchain: packages whose versions differ from those that built the archive (whose lines
# were checked above).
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
