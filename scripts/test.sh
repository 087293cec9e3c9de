#!/usr/bin/env bash
# Builds the trees and runs every test: native (g++), native with sanitizers and the fuzzer
# (clang), and Windows (mingw-w64) under Wine on a private virtual display, end to end included;
# then the release archive: its programs under Wine, and two more release builds compared.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

stop_wine() {
  for tree in windows windows-release; do
    [ -d "build/$tree/wine" ] && tests/wine/session.sh stop "build/$tree/wine" >/dev/null 2>&1 || true
  done
}
trap stop_wine EXIT

for preset in linux linux-sanitize windows windows-release; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
