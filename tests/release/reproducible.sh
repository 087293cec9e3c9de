#!/usr/bin/env bash
# The release is reproducible, and release/verify-release.sh shows it end to end: the source as
# it stands becomes a commit of a scratch clone, tagged as its version's release, whose release is
# built from scratch and signed, the signatures committed after it; then verify-release.sh clones
# that commit in turn, in a folder of another name and depth, rebuilds it under another time zone,
# locale and umask, and compares every file of the archive, and the archive itself, byte for
# byte; and the signed archive is the rebuild's programs with the committed signatures. Both builds run in folders whose names hold a space, beside a
# folder and a file named like the part before it, which stay as they were; no ".part" is left.
# Usage: reproducible.sh SOURCE_DIR
set -euo pipefail
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
src=$(cd "${1:?usage: reproducible.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d /tmp/hashdrop-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/one/My" "$work/two" "$work/keys"
echo "a folder's file" >"$work/one/My/kept.txt"
echo "a file" >"$work/two/My"

# Tracked files and new ones not ignored (no build trees), as they are in the working tree, on
# top of the working tree's commit, and committed at its time on a branch, tagged v<version>: the
# release is dated as the source's would be, and verify-release.sh rebuilds only a release tag's
# commit that a trusted ref reaches (here the branch, named by --ref).
a="$work/one/My Projects/hashdrop"
git clone -q --shared --no-checkout "$src" "$a"
git -C "$a" checkout -q -b reproducible "$(git -C "$src" rev-parse HEAD)"
git -C "$src" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$src/$f" ] && printf '%s\0' "$f"; done |
  tar -C "$src" --null -T - -cf - | tar -C "$a" -xf -
git -C "$src" ls-files -z --deleted | (cd "$a" && xargs -0 -r rm -f --)
git -C "$a" add -A
when=$(git -C "$src" log -1 --format=%cI)
GIT_AUTHOR_DATE=$when GIT_COMMITTER_DATE=$when git -C "$a" -c user.name=reproducible \
  -c user.email=reproducible@invalid commit -q --allow-empty -m "The working tree of $src"
version=$(sed -n 's/^project(HashDrop VERSION \([0-9.]*\).*/\1/p' "$a/CMakeLists.txt")
git -C "$a" tag "v$version"
find "$a" -path "$a/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +

# A throwaway code-signing key and certificate, named by a path relative to the folder that
# release.sh is started in.
HASHDROP_SIGN_PASSWORD=$(openssl rand -hex 16)
export HASHDROP_SIGN_PASSWORD
(cd "$work/keys" &&
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=reproducible -keyout key.pem \
    -out cert.pem -addext extendedKeyUsage=codeSigning 2>/dev/null &&
  openssl pkcs12 -export -inkey key.pem -in cert.pem -out signer.pfx \
    -passout env:HASHDROP_SIGN_PASSWORD)

echo "== signed release in $a (TZ=UTC LC_ALL=C umask 022), started in $work/keys"
(cd "$work/keys" && umask 022 && TZ=UTC LC_ALL=C "$a/release/release.sh" --sign signer.pfx \
  >"$work/a.out" 2>"$work/a.log") || { cat "$work/a.log" >&2; exit 1; }
unset HASHDROP_SIGN_PASSWORD
cat "$work/a.out"
signed=$(sed -n 's/^signed: *//p' "$work/a.out")
[ -f "$signed" ] || fail "no signed archive"
# The maintainer's step: the signatures committed after the release.
git -C "$a" add release/signatures
GIT_AUTHOR_DATE=$when GIT_COMMITTER_DATE=$when git -C "$a" -c user.name=reproducible \
  -c user.email=reproducible@invalid commit -q -m "The signatures of $version"

deep="$work/two/My Projects/another/folder/with-a-longer-name"
mkdir -p "$deep"
echo "== verify-release.sh in $deep (TZ=Asia/Kolkata LC_ALL=C.UTF-8 umask 077)"
status=0
(cd "$a" && umask 077 && TMPDIR=$deep TZ=Asia/Kolkata LC_ALL=C.UTF-8 \
  release/verify-release.sh --ref refs/heads/reproducible \
    build/windows-release/HashDrop-*-win64.zip) || status=$?
((status == 0)) || exit "$status"
echo "== verify-release.sh of the signed archive against the signing's own tree"
(cd "$a" && HASHDROP_VERIFY_TREE=build/windows-release release/verify-release.sh \
  --ref refs/heads/reproducible --publisher "$work/keys/cert.pem" "$signed") || status=$?

# The neighbours are as they were, and every build and check cleaned up after itself.
[ "$(cat "$work/one/My/kept.txt")" = "a folder's file" ] || fail "$work/one/My changed"
[ "$(cat "$work/two/My")" = "a file" ] || fail "$work/two/My changed"
left=$(find "$work" -name '*.part')
[ -z "$left" ] || fail "left behind: $left"
[ -z "$(ls -A "$deep")" ] || fail "verify-release.sh left files in $deep"
exit "$status"
