#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private session (see session.sh).
# CMake uses it as the cross-compiling emulator: wine-run.sh STATE_DIR PROGRAM [ARGS...]
# HASHDROP_WINE_LANG, when set, is the program's LANG instead of the session's C.UTF-8.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
state=${1:?usage: wine-run.sh STATE_DIR PROGRAM [ARGS...]}
shift
"$here/session.sh" start "$state"
eval "$("$here/session.sh" env "$state")"
# A test that runs in another language than English names it (a locale, as LANG takes it).
if [ -n "${HASHDROP_WINE_LANG:-}" ]; then export LANG="$HASHDROP_WINE_LANG"; fi
exec wine "$@"
