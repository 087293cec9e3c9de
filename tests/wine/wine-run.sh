#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's private session (see session.sh).
# CMake uses it as the cross-compiling emulator: wine-run.sh STATE_DIR PROGRAM [ARGS...]
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
state=${1:?usage: wine-run.sh STATE_DIR PROGRAM [ARGS...]}
shift
"$here/session.sh" start "$state"
eval "$("$here/session.sh" env "$state")"
exec wine "$@"
