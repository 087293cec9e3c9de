#!/usr/bin/env bash
# Builds HashDrop.exe and starts it under Wine.
#  - With an X display ($DISPLAY set): the program opens there; drop files on it from your file
#    manager. Its Wine prefix lives in build/windows/run/prefix, not in your own ~/.wine.
#  - Without one: it runs in a private virtual display (build/windows/run/virtual, a prefix of its
#    own), a sample file is dropped on the window, a screenshot is saved, the field's text and the
#    screenshot's path are printed, and the program and the display are stopped again. Wine draws
#    the windows' frames there as Windows does (the dialog's close box only).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target HashDrop hashdrop_e2e_probe
exe=$PWD/build/windows/shell/HashDrop.exe
state=$PWD/build/windows/run

if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  exec wine "$exe"
fi

exec /usr/bin/python3 scripts/drop_sample.py "$PWD/build/windows" "$state/virtual"
