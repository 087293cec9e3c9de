#!/usr/bin/env bash
# Builds HashDrop.exe and starts it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target HashDrop
exec tests/wine/wine-run.sh build/windows/wine build/windows/shell/HashDrop.exe
