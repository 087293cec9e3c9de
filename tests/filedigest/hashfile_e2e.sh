#!/usr/bin/env bash
# hashfile end to end: digests equal md5sum's, failures give the report's text with the full
# path on standard error, the exit status says whether every path was hashed, and nothing is
# created. Usage: hashfile_e2e.sh HASHFILE [EMULATOR...] (the emulator runs hashfile.exe).
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_e2e.sh HASHFILE [EMULATOR...]}")
shift
emulator=("$@")

work=$(mktemp -d "$PWD/hashfile-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs hashfile with the arguments; sets out, err (Wine's own notices dropped, CRs removed) and
# status.
run() {
  status=0
  "${emulator[@]}" "$hashfile" "$@" >stdout 2>stderr || status=$?
  out=$(tr -d '\r' <stdout)
  err=$(tr -d '\r' <stderr | grep -v '^wine: ' || true)
}

# The full path as the program shows it.
full() {
  if ((${#emulator[@]})); then
    printf 'Z:%s' "$(readlink -m "$1" | tr / '\\')"
  else
    readlink -m "$1"
  fi
}

expected_digest() { printf '0x%s' "$(md5sum <"$1" | cut -c1-32 | tr a-f A-F)"; }

# Files around the chunk size, random data, and names with percent signs and outside ASCII.
: >empty
printf abc >abc
head -c 1023 /dev/urandom >r1023
head -c 1024 /dev/urandom >r1024
head -c 1025 /dev/urandom >r1025
head -c 2097159 /dev/urandom >r2m
printf 'percent' >'100% %1 %s.txt'
printf 'unicode' >'日本語 ü.bin'
files=(empty abc r1023 r1024 r1025 r2m '100% %1 %s.txt' '日本語 ü.bin')

run "${files[@]}"
want=$(for f in "${files[@]}"; do expected_digest "$f"; echo; done)
[ "$out" = "$want" ] || fail "digests differ from md5sum: got [$out] want [$want]"
[ -z "$err" ] || fail "unexpected standard error: $err"
[ "$status" -eq 0 ] || fail "exit status $status when every path was hashed"
[ "$(expected_digest abc)" = 0x900150983CD24FB0D6963F7D28E17F72 ] || fail "md5sum of abc"

# Failures go to standard error and the run goes on.
mkdir sub
before=$(ls -A | sort)
run missing sub abc sub/../missing2 "$(printf 'x%.0s' {1..260})" 'gone %1 %s.txt'
want_err=$(printf '%s\n' \
  "$(full missing) was not found." \
  "Access to $(full sub) was denied." \
  "$(full missing2) was not found." \
  "$(printf 'x%.0s' {1..260}) contains an invalid path." \
  "$(full 'gone %1 %s.txt') was not found.")
[ "$err" = "$want_err" ] || fail "error texts: got [$err] want [$want_err]"
[ "$out" = "$(expected_digest abc)" ] || fail "the good path among failures: got [$out]"
[ "$status" -eq 1 ] || fail "exit status $status after failures, want 1"
[ "$(ls -A | sort)" = "$before" ] || fail "files were created: $(ls -A)"

# No path at all: usage and status 2.
run
[ "$status" -eq 2 ] || fail "exit status $status without arguments, want 2"
[[ "$err" == usage:* ]] || fail "no usage text: [$err]"

if ((failures)); then exit 1; fi
echo "hashfile end to end: all checks passed"
