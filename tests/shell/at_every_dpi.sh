#!/usr/bin/env bash
# Runs a Win32 program under Wine at each display scale, 100% to 200% (96, 120, 144 and 192 DPI),
# in a Wine session of its own (session.sh scale), and says which scale in HASHDROP_EXPECT_DPI.
#   at_every_dpi.sh STATE_DIR PROGRAM [ARGS...]
set -euo pipefail
state=${1:?usage: at_every_dpi.sh STATE_DIR PROGRAM [ARGS...]}
shift
session="$(dirname "$0")/../wine/session.sh"

trap '"$session" stop "$state" >/dev/null 2>&1 || true' EXIT
status=0
for dpi in 96 120 144 192; do
  "$session" scale "$state" "$dpi"
  eval "$("$session" env "$state")"
  echo "== $dpi DPI"
  HASHDROP_EXPECT_DPI=$dpi wine "$@" || status=1
done
exit $status
