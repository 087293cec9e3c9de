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
# status. A run that hangs is ended after a minute (status 124).
run() {
  status=0
  timeout 60 "${emulator[@]}" "$hashfile" "$@" >stdout 2>stderr || status=$?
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

# An empty path is an invalid path with no name.
run ""
[ "$err" = "an unnamed file contains an invalid path." ] || fail "empty path: got [$err]"
[ "$status" -eq 1 ] || fail "exit status $status for an empty path, want 1"

# An error names the file that was tried: a wildcard is no pattern, and ".." after a symbolic
# link is resolved as text, as in the name shown.
mkdir wc sub/inner
printf abc >wc/report.txt
printf 'not this one' >sub/a.txt
ln -s sub/inner inlink
run 'wc/rep?rt.txt' 'wc/*' inlink/../abc
if ((${#emulator[@]})); then reason="contains an invalid path."; else reason="was not found."; fi
want_err=$(printf '%s\n' "$(full 'wc/rep?rt.txt') $reason" "$(full 'wc/*') $reason")
[ "$err" = "$want_err" ] || fail "wildcards: got [$err] want [$want_err]"
[ "$out" = "$(expected_digest abc)" ] || fail "inlink/../abc: got [$out]"

# Files named like devices are those files, wherever they are named from; a missing one is
# named by its own full path.
mkdir dev dev/none
devices=(nul.txt NUL.TXT nul con CON.txt prn aux.txt AUX com1.txt COM1 com9.log lpt1.txt LPT9)
for name in "${devices[@]}"; do printf 'the file %s\n' "$name" >"dev/$name"; done
run "${devices[@]/#/dev/}" "$PWD/dev/com1.txt" dev/none/nul.txt dev/none/COM1
want=$(for f in "${devices[@]/#/dev/}" dev/com1.txt; do expected_digest "$f"; echo; done)
want_err=$(printf '%s\n' "$(full dev/none/nul.txt) was not found." \
  "$(full dev/none/COM1) was not found.")
[ "$status" -ne 124 ] || fail "a device name made hashfile hang"
[ "$out" = "$want" ] || fail "device names: got [$out] want [$want]"
[ "$err" = "$want_err" ] || fail "missing device names: got [$err] want [$want_err]"
(cd dev && run nul.txt aux.txt && [ "$out" = "$(cd .. && expected_digest dev/nul.txt; echo;
  expected_digest dev/aux.txt)" ]) || fail "device names relative to the current folder: [$out]"

# A digest that cannot be written is a failure with its cause on standard error.
for target in full closed; do
  status=0
  if [ "$target" = full ]; then
    timeout 60 "${emulator[@]}" "$hashfile" abc >/dev/full 2>stderr || status=$?
  else
    timeout 60 "${emulator[@]}" "$hashfile" abc >&- 2>stderr || status=$?
  fi
  err=$(tr -d '\r' <stderr | grep -v '^wine: ' || true)
  [ "$status" -eq 1 ] || fail "output to a $target descriptor: exit status $status, want 1"
  [[ "$err" == "hashfile: the digests could not be written: "?* ]] ||
    fail "output to a $target descriptor: standard error [$err]"
done

# No path at all: usage and status 2.
run
[ "$status" -eq 2 ] || fail "exit status $status without arguments, want 2"
[[ "$err" == usage:* ]] || fail "no usage text: [$err]"

if ((failures)); then exit 1; fi
echo "hashfile end to end: all checks passed"
