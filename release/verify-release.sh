#!/usr/bin/env bash
# Checks a release archive against the source that a trusted ref publishes: every byte of it must
# be what the commit that its BUILDINFO names builds, and, signed, what the publisher signed. See
# docs/release.md for what exit status 0 proves and what it does not.
#
# The archive is hostile input. It is copied once (at most 64 MiB) into a private folder and
# every check reads that copy. Its size, end record and entry count are bounded before any
# parsing, its entries are checked from the ZIP's directory before anything is unpacked (the
# five files of the release in one top folder), BUILDINFO's lines against their grammar, and
# whatever of it is printed has its control characters escaped (its file name too).
#
# Bound to a release: the version in the archive's file name, in its folder's name and in
# BUILDINFO is one; the release tag v<version> names BUILDINFO's commit; that commit is on a
# trusted ref (by full name only: origin's branches, as `git fetch origin` maps them, pull
# requests left out, or a ref named by --ref); BUILDINFO's source date is that commit's time.
# Then the archive must be, byte for byte, what the release's own packer (release/pack.py of its
# commit) makes of its files, so that every unzip program reads the same files. The commit is
# rebuilt in a scratch clone with its own release/release.sh, and each file compared with the
# rebuild's; a signed program must be the rebuilt program with the signature that a trusted ref
# commits for that version (release/signatures/<version>/) attached, byte for byte, and that
# signature must verify as the publisher's (release/publisher.pem, or --publisher).
#
# The checker's environment is its own: no GIT_* or PYTHON* variable, no signing password, no
# git configuration but the repository's, Python isolated (-I).
#
# The exit status is 0 only when every file is the same, 1 when one differs, 2 when it cannot
# check (not a release archive, a commit on no trusted ref, a missing tool or certificate, a
# failed clone or rebuild), said in one line.
#
# Usage: verify-release.sh [--publisher CERT.pem] [--ref FULL_REF_NAME]... ARCHIVE.zip
# HASHDROP_VERIFY_TREE=DIR compares with the release tree already built in DIR instead of a fresh
# clone and rebuild (the tests use it to check several archives against one build).
set -euo pipefail

# Nothing of the caller's reaches git, Python or the rebuild: GIT_DIR or GIT_WORK_TREE would
# send the scratch clone's checkout into the caller's own repository, PYTHONPATH or
# PYTHONSTARTUP would run other code in the checks, and an older commit's release.sh might not
# clear the password before it builds.
tree=${HASHDROP_VERIFY_TREE:-}
while read -r name; do
  case $name in GIT_* | PYTHON* | HASHDROP_*) unset "$name" ;; esac
done < <(compgen -e)
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

fail() {
  echo "verify-release.sh: $*" >&2
  exit 2
}
# A step that fails unexpectedly is a check that could not be made, never a difference.
trap 'fail "step failed at line $LINENO (exit status $?)"' ERR

# TEXT as printable ASCII, every other byte as \xNN: a name or a field from outside cannot move
# the cursor or redraw the lines above it.
shown() {
  local LC_ALL=C text=$1 out="" char code i
  for ((i = 0; i < ${#text}; i++)); do
    char=${text:i:1}
    case $char in
      [\ -~]) out+=$char ;;
      *) printf -v code '\\x%02x' "'$char" && out+=$code ;;
    esac
  done
  printf '%s' "$out"
}

# The folder that a command prints, kept whole: $( ) would drop a newline that ends its name.
folder() {
  local path
  path=$(cd "$1" && pwd && echo .)
  printf '%s' "${path%$'\n.'}"
}

usage="usage: verify-release.sh [--publisher CERT.pem] [--ref FULL_REF_NAME]... ARCHIVE.zip"
repo=$(folder "$(dirname "$0")/..")
publisher=$repo/release/publisher.pem named=()
while (($# > 1)); do
  case $1 in
    --publisher) (($# > 2)) || fail "$usage"; publisher=$2 && shift 2 ;;
    --ref) (($# > 2)) || fail "$usage"; named+=("$2") && shift 2 ;;
    *) fail "$usage" ;;
  esac
done
(($# == 1)) || fail "$usage"
archive=$1
shown_archive=$(shown "$archive") shown_repo=$(shown "$repo")
[ -e "$archive" ] || fail "no such file: $shown_archive"
[ -f "$archive" ] || fail "not a release archive (not a file): $shown_archive"
case $tree in "" | /*) ;; *) tree=$PWD/$tree ;; esac
command -v git >/dev/null || fail "git is not installed: it clones the commit to rebuild"
[ -x /usr/bin/python3 ] || fail "python3 is not installed: it reads the archive"

scratch=$(mktemp -d -t hashdrop-verify.XXXXXX)
case $scratch in /*) ;; *) scratch=$PWD/$scratch ;; esac
trap 'rm -rf "$scratch"' EXIT
trap 'exit 2' HUP INT TERM

# The archive's parts are checked by check.py before a byte of them is used or printed.
check() { /usr/bin/python3 -I "$repo/release/check.py" "$@"; }
escaped() { check escape; }

# One copy, read at most once past the bound: every check below reads it, never the given path.
limit=$((64 << 20))
head -c $((limit + 1)) -- "$archive" >"$scratch/given.zip" ||
  fail "could not read $shown_archive"
(($(stat -c %s "$scratch/given.zip") <= limit)) ||
  fail "not a release archive (larger than 64 MiB): $shown_archive"
given=$scratch/given.zip

# The version: the file name's, the folder's and BUILDINFO's are one. Signed is what the file
# name and the folder's name both say.
base=${archive##*/}
[[ $base =~ ^HashDrop-([0-9]+(\.[0-9]+)*)-win64(-signed)?\.zip$ ]] ||
  fail "not a release archive (its name is not HashDrop-<version>-win64.zip or" \
    "HashDrop-<version>-win64-signed.zip): $shown_archive"
version=${BASH_REMATCH[1]}
signed=false
[ -z "${BASH_REMATCH[3]}" ] || signed=true
top=$(check unpack "$given" "$scratch/archive") || fail "not a release archive ($top): $shown_archive"
files=$scratch/archive/$top
[ "$top.zip" = "$base" ] ||
  fail "not a release archive (its folder $top/ is not named as the archive): $shown_archive"
fields=$(check buildinfo "$files/BUILDINFO") || fail "not a release archive ($fields): $shown_archive"
read -r commit epoch built_version <<<"$fields"
[ "$built_version" = "$version" ] ||
  fail "not a release archive (its BUILDINFO's version is $built_version, its name's" \
    "$version): $shown_archive"
echo "archive: $(shown "$base"), version $version$($signed && echo ", signed")"
if $signed; then
  command -v osslsigncode >/dev/null ||
    fail "osslsigncode is not installed: it checks that the committed signatures are the" \
      "publisher's"
  [ -f "$publisher" ] || fail "no publisher's certificate ($(shown "$publisher")) to check the" \
    "signatures of $shown_archive against: name one with --publisher CERT.pem"
  fingerprint=$(openssl x509 -in "$publisher" -outform DER 2>/dev/null | sha256sum) ||
    fail "not a PEM certificate: $(shown "$publisher")"
  fingerprint=${fingerprint%% *}
fi

case $commit in
  none) fail "$shown_archive was built from a source that is no git checkout: there is no commit to rebuild" ;;
  *-dirty) [ -n "$tree" ] || fail "$shown_archive was built from uncommitted changes to ${commit%-dirty}: it cannot be rebuilt" ;;
esac
commit=${commit%-dirty}
git -C "$repo" cat-file -e "$commit^{commit}" 2>/dev/null ||
  fail "commit $commit (BUILDINFO of $shown_archive) is not in the repository $shown_repo"

# The trusted refs, by full name: git resolves a short name to a tag before a branch, so any
# fetched tag could take a branch's name. By default, origin's branches as `git fetch origin`
# maps them (refs/heads/* onto refs/remotes/origin/*), pull requests left out: a refspec that
# maps anything else there (+refs/pull/*/head:refs/remotes/origin/pr/*) makes no ref of origin
# trusted without --ref. Local branches are the user's own, whatever they were made from: they
# count only when named.
url=$(git -C "$repo" config --get remote.origin.url) || url=""
default=()
if [ -n "$url" ]; then
  mapped=true
  while read -r refspec; do
    refspec=${refspec#+}
    case $refspec in
      refs/heads/\*:refs/remotes/origin/\*) ;;
      refs/heads/*:refs/remotes/origin/*)
        [ "${refspec%%:*}" = "refs/heads/${refspec#*:refs/remotes/origin/}" ] || mapped=false ;;
      *:refs/remotes/origin/*) mapped=false ;;
    esac
  done < <(git -C "$repo" config --get-all remote.origin.fetch || true)
  if $mapped; then
    while read -r ref; do
      case $ref in
        refs/remotes/origin/HEAD | refs/remotes/origin/pr/* | refs/remotes/origin/pull/* | \
          refs/remotes/origin/merge-requests/*) ;;
        *) default+=("$ref") ;;
      esac
    done < <(git -C "$repo" for-each-ref --format='%(refname)' refs/remotes/origin)
  else
    echo "origin's fetch maps refs other than its branches into refs/remotes/origin: none of" \
      "them is trusted unless named by --ref"
  fi
fi
for ref in ${named[@]+"${named[@]}"}; do
  case $ref in
    refs/heads/?* | refs/remotes/origin/?* | refs/tags/?*) ;;
    *) fail "--ref $(shown "$ref") is not a full ref name (refs/heads/NAME," \
      "refs/remotes/origin/NAME or refs/tags/NAME)" ;;
  esac
  git -C "$repo" show-ref --verify --quiet -- "$ref" ||
    fail "--ref $(shown "$ref") names no ref of $shown_repo"
done
# A tip is the ref's own object, peeled: never a name for git to resolve again.
reaching=() tips=()
for ref in ${default[@]+"${default[@]}"} ${named[@]+"${named[@]}"}; do
  tip=$(git -C "$repo" show-ref --verify --hash -- "$ref")
  tip=$(git -C "$repo" rev-parse --verify --quiet "$tip^{commit}") || continue
  git -C "$repo" merge-base --is-ancestor "$commit" "$tip" 2>/dev/null || continue
  reaching+=("$ref") tips+=("$tip")
done
((${#reaching[@]})) || fail "commit $commit (BUILDINFO of $shown_archive) is on no trusted ref of" \
  "$shown_repo (origin's branches, or a full ref name given with --ref): its scripts are not run"
for ref in "${reaching[@]}"; do
  case $ref in
    refs/remotes/origin/*) echo "trusted: $(shown "$ref") of origin, $(shown "$url")" ;;
    *) echo "trusted: $(shown "$ref") (named by --ref)" ;;
  esac
done

# The release that the user asked about: its tag names this very commit (another commit of the
# same version, an older one under the same name, is not that release), and its date is the
# commit's.
tagged=$(git -C "$repo" show-ref --verify --hash -- "refs/tags/v$version" 2>/dev/null) ||
  fail "not a release archive (no release tag v$version in $shown_repo; git fetch origin" \
    "--tags): $shown_archive"
tagged=$(git -C "$repo" rev-parse --verify --quiet "$tagged^{commit}") ||
  fail "not a release archive (the release tag v$version names no commit): $shown_archive"
[ "$tagged" = "$commit" ] ||
  fail "not a release archive (its BUILDINFO names commit $commit, the release tag v$version" \
    "commit $tagged): $shown_archive"
time=$(git -C "$repo" log -1 --format=%ct "$commit")
[ "$epoch" = "$time" ] ||
  fail "not a release archive (its source date $epoch is not the time of commit $commit," \
    "$time): $shown_archive"
echo "commit $commit, tagged v$version, of $(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S UTC')"

# The signatures: those that a trusted ref commits for this version, checked as signing writes
# them before they are used.
if $signed; then
  mkdir "$scratch/signatures"
  from=""
  for i in "${!tips[@]}"; do
    at=${tips[$i]}:release/signatures/$version
    if git -C "$repo" cat-file -e "$at/HashDrop.exe.sig" 2>/dev/null &&
      git -C "$repo" cat-file -e "$at/hashfile.exe.sig" 2>/dev/null; then
      from=${reaching[$i]}
      break
    fi
  done
  [ -n "$from" ] || fail "not a release archive (no trusted ref commits the signatures of" \
    "version $version, release/signatures/$version/): $shown_archive"
  for name in HashDrop.exe hashfile.exe; do
    (($(git -C "$repo" cat-file -s "$at/$name.sig") <= 1 << 20)) ||
      fail "the committed signature release/signatures/$version/$name.sig is larger than 1 MiB"
    git -C "$repo" cat-file blob "$at/$name.sig" >"$scratch/signatures/$name.sig"
    why=$(check signature "$scratch/signatures/$name.sig" "$publisher") ||
      fail "the committed signature release/signatures/$version/$name.sig of $(shown "$from")" \
        "is not one that signing writes ($why)"
  done
  echo "signatures: release/signatures/$version/ of $(shown "$from")"
fi

# One reading: the archive is exactly the packer's bytes of its files, or it is no release's.
packer=release/pack.py
git -C "$repo" cat-file -e "$commit:$packer" 2>/dev/null || packer=cmake/release_zip.py
git -C "$repo" show "$commit:$packer" >"$scratch/pack.py" 2>/dev/null ||
  fail "could not read release/pack.py of commit $commit, to pack the archive's files with"
pack() { SOURCE_DATE_EPOCH=$epoch /usr/bin/python3 -I "$scratch/pack.py" "$@"; }
mkdir "$scratch/repacked"
pack "$scratch/repacked/$top.zip" "$files/BUILDINFO" "$files/HashDrop.exe" \
  "$files/hashfile.exe" "$files/readme.txt" >"$scratch/pack.log" 2>&1 ||
  fail "could not pack the archive's files: $(tail -n 1 "$scratch/pack.log" | escaped)"
cmp -s "$scratch/repacked/$top.zip" "$given" ||
  fail "not a release archive (its bytes are not the release packer's of its files: another" \
    "reading of it may unpack other files): $shown_archive"

if [ -z "$tree" ]; then
  echo "rebuilding commit $commit in $(shown "$scratch")/source (about a minute)"
  git clone -q --shared --no-checkout "$repo" "$scratch/source" >"$scratch/git.log" 2>&1 ||
    fail "could not clone $shown_repo: $(tail -n 1 "$scratch/git.log" | escaped)"
  git -C "$scratch/source" checkout -q --detach "$commit" >"$scratch/git.log" 2>&1 ||
    fail "could not check out $commit: $(tail -n 1 "$scratch/git.log" | escaped)"
  release=release/release.sh
  [ -f "$scratch/source/$release" ] || release=scripts/release.sh
  (cd "$scratch/source" && SOURCE_DATE_EPOCH=$epoch "$release" >"$scratch/build.log" 2>&1) || {
    tail -n 20 "$scratch/build.log" | escaped >&2
    fail "the rebuild of $commit failed"
  }
  tree=$scratch/source/build/windows-release
fi
archives=("$tree"/HashDrop-*-win64.zip)
((${#archives[@]} == 1)) && [ -f "${archives[0]}" ] || fail "no release archive in $(shown "$tree")"
unsigned=${archives[0]}
if ! release=$(check unpack "$unsigned" "$scratch/rebuild"); then
  fail "the rebuilt archive is not a release archive ($release): $(shown "$unsigned")"
fi
rebuilt=$scratch/rebuild/$release
[ "$release" = "HashDrop-$version-win64" ] ||
  fail "the rebuild of commit $commit is $release, not version $version"

# What each of the archive's files must be. A signed archive's read-me is the signed one, its
# programs the rebuild's with the committed signatures, and its sums those of its own files.
$signed && cp "$tree/res/readme-signed.txt" "$rebuilt/readme.txt"
differ=0
line() {
  echo "$1: $2"
  [ "$2" = same ] || differ=$((differ + 1))
}
# A signed program: the rebuild's program with the committed signature attached as signing
# attaches it, every byte, and that signature the publisher's very certificate's (its SHA-256,
# not merely its subject).
signed_program() {
  local assembled=$scratch/assembled/$1 why
  if ! why=$(check attach "$rebuilt/$1" "$scratch/signatures/$1.sig" "$assembled"); then
    line "$1" "differs (the committed signature cannot be attached to the rebuild's: $why)"
  elif ! osslsigncode verify -CAfile "$publisher" -require-leaf-hash "sha256:$fingerprint" \
    -in "$assembled" >"$scratch/verify.log" 2>&1; then
    line "$1" "differs (the committed signature is not the publisher's, or does not verify" \
      "the rebuild's program)"
  elif ! cmp -s "$assembled" "$files/$1"; then
    line "$1" "differs (it is not the rebuild's program with the committed signature)"
  else
    line "$1" same
  fi
}
mkdir "$scratch/assembled"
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
  cmp -s "$given" "$unsigned" && line "$(shown "$base") (the archive itself)" same ||
    line "$(shown "$base") (the archive itself)" differs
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
echo "every file is the same as in the rebuild of commit $commit, tagged v$version$($signed &&
  echo ", with the signatures committed on $(shown "$from")")"
