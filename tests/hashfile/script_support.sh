# shellcheck shell=bash
# Sourced by the hashfile test scripts (bash, with set -euo pipefail).
#   scratch NAME      makes a scratch folder NAME.XXXXXX under the current one, removed at exit,
#                     and works in it ($work)
#   fail MESSAGE...   reports a failure and counts it; the script goes on
#   run_program ...   runs a command, through the emulator ("${emulator[@]}", empty natively,
#                     set by the caller), and sets out and err (Wine's own notices dropped, CRs
#                     removed) and status; a run that hangs is ended after a minute (status 124)
#   finish            ends the script: status 1 when anything failed

scratch() {
  work=$(mktemp -d "$PWD/$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit
}

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# shellcheck disable=SC2034,SC2154 # emulator is the caller's; status, out and err are for it
run_program() {
  status=0
  timeout 60 "${emulator[@]}" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
  out=$(tr -d '\r' <"$work/stdout")
  err=$(tr -d '\r' <"$work/stderr" | grep -av '^wine: ' || true)
}

finish() {
  if ((failures)); then exit 1; fi
}
