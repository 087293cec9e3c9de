#!/usr/bin/env bash
# Builds both trees and runs every test: native (g++), native with sanitizers and the fuzzer
# (clang), and Windows (mingw-w64) under Wine on a private virtual display, end to end included.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

stop_wine() { [ -x tests/wine/session.sh ] && tests/wine/session.sh stop build/windows/wine >/dev/null 2>&1 || true; }
trap stop_wine EXIT

for preset in linux linux-sanitize windows; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
