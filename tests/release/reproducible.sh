#!/usr/bin/env bash
# The release is reproducible, and scripts/verify-release.sh shows it end to end: the source as
# it is now becomes a commit of a scratch clone, whose release is built from scratch; then
# verify-release.sh clones that commit in turn, in a folder of another name and depth, rebuilds
# it under another time zone, locale and umask, and compares every file of the archive, and the
# archive itself, byte for byte.
# Usage: reproducible.sh SOURCE_DIR
set -euo pipefail
src=$(cd "${1:?usage: reproducible.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d /tmp/hashdrop-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Tracked files and new ones not ignored (no build trees), as they are in the working tree, on
# top of the working tree's commit, and committed at its time: the release is dated as the
# source's would be.
a=$work/a
git clone -q --shared --no-checkout "$src" "$a"
git -C "$a" checkout -q --detach "$(git -C "$src" rev-parse HEAD)"
git -C "$src" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$src/$f" ] && printf '%s\0' "$f"; done |
  tar -C "$src" --null -T - -cf - | tar -C "$a" -xf -
git -C "$src" ls-files -z --deleted | (cd "$a" && xargs -0 -r rm -f --)
git -C "$a" add -A
when=$(git -C "$src" log -1 --format=%cI)
GIT_AUTHOR_DATE=$when GIT_COMMITTER_DATE=$when git -C "$a" -c user.name=reproducible \
  -c user.email=reproducible@invalid commit -q --allow-empty -m "The working tree of $src"
find "$a" -path "$a/.git" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +

echo "== release in $a (TZ=UTC LC_ALL=C umask 022)"
(cd "$a" && umask 022 && TZ=UTC LC_ALL=C scripts/release.sh 2>"$work/a.log") ||
  { cat "$work/a.log" >&2; exit 1; }

deep=$work/another/folder/with-a-longer-name
mkdir -p "$deep"
echo "== verify-release.sh in $deep (TZ=Asia/Kolkata LC_ALL=C.UTF-8 umask 077)"
cd "$a"
umask 077
TMPDIR=$deep TZ=Asia/Kolkata LC_ALL=C.UTF-8 scripts/verify-release.sh build/windows-release/HashDrop-*-win64.zip
