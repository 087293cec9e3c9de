#!/usr/bin/env bash
# Builds the release from a clean tree (build/windows-release) and prints the archive's path, its
# SHA-256 and the size of each file in it. The same commit gives the same archive, byte for byte:
# its dates come from the commit (SOURCE_DATE_EPOCH, or the last commit's time when unset; see
# cmake/at_commit_time.sh). The build's own output goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh >&2

tree=build/windows-release
[ -d "$tree/wine" ] && tests/wine/session.sh stop "$tree/wine" >/dev/null 2>&1 || true
rm -rf "$tree"
start=$(date +%s)
cmake --preset windows-release >&2
cmake --build --preset windows-release --target release >&2
seconds=$(($(date +%s) - start))

archive=$(ls "$PWD/$tree"/HashDrop-*-win64.zip)
echo "archive:      $archive"
echo "sha256:       $(sha256sum "$archive" | cut -d' ' -f1)"
echo "size:         $(stat -c %s "$archive") bytes"
/usr/bin/python3 - "$archive" <<'PY'
import sys, zipfile
for e in zipfile.ZipFile(sys.argv[1]).infolist():
    if not e.is_dir():
        print("%-13s %d bytes" % (e.filename.split("/")[-1] + ":", e.file_size))
PY
echo "built in:     $seconds s"
