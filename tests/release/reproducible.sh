#!/usr/bin/env bash
# The release is reproducible: the source as it is now is copied to two folders of different
# names and depths, with different file times; each copy runs scripts/release.sh from scratch
# under another time zone, locale and umask, one after the other; the two archives, and the
# programs as built, must be the same bytes.
# Usage: reproducible.sh SOURCE_DIR
set -euo pipefail
src=$(cd "${1:?usage: reproducible.sh SOURCE_DIR}" && pwd)
work=$(mktemp -d /tmp/hashdrop-reproducible.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The copies have no history: both get the commit's time, by the build's own rule.
SOURCE_DATE_EPOCH=$("$src/cmake/at_commit_time.sh" sh -c 'echo $SOURCE_DATE_EPOCH')
export SOURCE_DATE_EPOCH

# Tracked files and new ones not ignored (no build trees), as they are in the working tree.
copy() {
  mkdir -p "$1"
  git -C "$src" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$src/$f" ] && printf '%s\0' "$f"; done |
    tar -C "$src" --null -T - -cf - | tar -C "$1" -xf -
}

a=$work/a
b=$work/another/folder/with-a-longer-name
copy "$a"
copy "$b"
find "$b" -exec touch -h -d '2001-02-03 04:05:06' {} +

for side in a b; do
  if [ $side = a ]; then dir=$a zone=UTC locale=C mask=022; else dir=$b zone=Asia/Kolkata locale=C.UTF-8 mask=077; fi
  echo "== release in $dir (TZ=$zone LC_ALL=$locale umask $mask)"
  (cd "$dir" && umask $mask && TZ=$zone LC_ALL=$locale scripts/release.sh 2>"$work/$side.log") ||
    { cat "$work/$side.log" >&2; exit 1; }
done

failures=0
for f in HashDrop-*-win64.zip shell/HashDrop.exe filedigest/hashfile.exe res/readme.txt; do
  one=$(cd "$a/build/windows-release" && ls $f)
  if cmp "$a/build/windows-release/$one" "$b/build/windows-release/$one"; then
    echo "same: $one $(sha256sum <"$a/build/windows-release/$one" | cut -d' ' -f1)"
  else
    failures=$((failures + 1))
  fi
done
if ((failures)); then
  # Which entries differ, and how.
  /usr/bin/python3 - "$a"/build/windows-release/HashDrop-*.zip "$b"/build/windows-release/HashDrop-*.zip <<'PY'
import sys, zipfile
one, two = (dict((e.filename, e) for e in zipfile.ZipFile(p).infolist()) for p in sys.argv[1:3])
z1, z2 = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
for name in sorted(set(one) | set(two)):
    e1, e2 = one.get(name), two.get(name)
    if e1 is None or e2 is None:
        print("only in one archive: %s" % name)
        continue
    for field in ("date_time", "external_attr", "create_system", "compress_type"):
        if getattr(e1, field) != getattr(e2, field):
            print("%s: %s %r != %r" % (name, field, getattr(e1, field), getattr(e2, field)))
    if not name.endswith("/") and z1.read(name) != z2.read(name):
        print("%s: contents differ" % name)
PY
  echo "FAIL: $failures files differ between the two builds" >&2
  exit 1
fi
echo "reproducible: both builds gave the same archive and programs"
