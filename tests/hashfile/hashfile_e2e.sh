#!/usr/bin/env bash
# hashfile end to end: digests equal md5sum's, failures give the report's text with the full
# path on standard error, the exit status says whether every path was hashed, and nothing is
# created. Usage: hashfile_e2e.sh HASHFILE [EMULATOR...] (the emulator runs hashfile.exe).
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_e2e.sh HASHFILE [EMULATOR...]}")
shift
emulator=("$@")

# shellcheck source=script_support.sh
source "$(dirname "$(readlink -f "$0")")/script_support.sh"
scratch hashfile-e2e

# Runs hashfile with the arguments (see run_program).
run() { run_program "$hashfile" "$@"; }

# The full path as the program shows it: under Wine as Windows makes it; natively the current
# folder, "/" and the path as given, since the kernel resolves the path itself.
full() {
  if ((${#emulator[@]})); then
    printf 'Z:%s' "$(readlink -m "$1" | tr / '\\')"
  elif [[ "$1" == /* ]]; then
    printf '%s' "$1"
  else
    printf '%s/%s' "$PWD" "$1"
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
  "$(full sub/../missing2) was not found." \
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

# An error names the file that was tried: a wildcard is no pattern.
mkdir wc
printf abc >wc/report.txt
run 'wc/rep?rt.txt' 'wc/*'
if ((${#emulator[@]})); then reason="contains an invalid path."; else reason="was not found."; fi
want_err=$(printf '%s\n' "$(full 'wc/rep?rt.txt') $reason" "$(full 'wc/*') $reason")
[ "$err" = "$want_err" ] || fail "wildcards: got [$err] want [$want_err]"
[ -z "$out" ] || fail "wildcards hashed [$out]"

# ".." after a symbolic link: Windows resolves it as text, in the name shown and in the file
# opened; natively the kernel resolves the path as for cat and md5sum (lnk/.. is u), a "/"
# after a file is no folder, and a missing folder before ".." is missing.
mkdir -p k/u/deep
printf abc >k/u/a.txt
printf 'not this one' >k/a.txt
ln -s u/deep k/lnk
if ((${#emulator[@]})); then
  run k/lnk/../a.txt
  [ "$out" = "$(expected_digest k/a.txt)" ] || fail "k/lnk/../a.txt: got [$out] [$err]"
else
  paths=(k/lnk/../a.txt "$PWD/k/lnk/../a.txt" k/lnk/../deep/../../a.txt k/a.txt/
    k/nosuch/../a.txt)
  run "${paths[@]}"
  want=$(for f in "${paths[@]}"; do
    if cat "$f" >/dev/null 2>&1; then expected_digest "$f"; echo; fi
  done)
  want_err=$(printf '%s\n' "$(full k/a.txt/) contains an invalid path." \
    "$(full k/nosuch/../a.txt) was not found.")
  [ "$out" = "$want" ] || fail "paths the kernel resolves: got [$out] want [$want]"
  [ "$err" = "$want_err" ] || fail "paths the kernel resolves: got [$err] want [$want_err]"
  [ "$(printf '%s\n' "$out" | sort -u | wc -l)" -eq 2 ] || fail "k/a.txt and k/u/a.txt: [$out]"

  # A real read error is no end of file: cat fails here too.
  run /proc/self/mem
  ! cat /proc/self/mem >/dev/null 2>&1 || fail "cat read /proc/self/mem"
  [ "$err" = "A hardware I/O error was reported while accessing /proc/self/mem." ] ||
    fail "/proc/self/mem: got [$err] [$out]"
  [ -z "$out" ] || fail "/proc/self/mem hashed: [$out]"

  # A refused folder leaves no descriptor open: a few hundred of them under a small limit.
  mapfile -t folders < <(for _ in {1..300}; do echo sub; done)
  (ulimit -n 24 && run "${folders[@]}" &&
    [ "$err" = "$(for _ in {1..300}; do echo "Access to $(full sub) was denied."; done)" ]) ||
    fail "folders under a small descriptor limit: $(sort -u stderr | head -3)"
fi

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

# Windows drops trailing dots and spaces from the last component, also from a name it takes
# for a device; a device name with a colon names no file. A "\\?\" path is opened, and named,
# as written.
if ((${#emulator[@]})); then
  mkdir tdev tdev/only
  printf 'the file nul\n' >tdev/nul
  printf 'the file nul.\n' >tdev/nul.
  printf 'the file aux.txt\n' >tdev/aux.txt
  printf 'the file aux.txt and two spaces\n' >'tdev/aux.txt  '
  printf 'the file nul and a space\n' >'tdev/only/nul '
  run tdev/nul. 'tdev/aux.txt  ' 'tdev/NUL. .' 'tdev/only/nul ' 'tdev/nul:' 'tdev/con:' \
    'tdev/com1:'
  want=$(for f in tdev/nul tdev/aux.txt tdev/nul; do expected_digest "$f"; echo; done)
  want_err=$(printf '%s\n' "$(full tdev/only)\\nul was not found." \
    "tdev/nul: contains an invalid path." "tdev/con: contains an invalid path." \
    "tdev/com1: contains an invalid path.")
  [ "$status" -ne 124 ] || fail "a device name with a colon made hashfile hang"
  [ "$out" = "$want" ] || fail "trailing dots and spaces: got [$out] want [$want]"
  [ "$err" = "$want_err" ] || fail "trailing dots and spaces: got [$err] want [$want_err]"
  (cd tdev && run nul. 'aux.txt  ' && [ "$out" = "$(cd .. && expected_digest tdev/nul; echo;
    expected_digest tdev/aux.txt)" ]) || fail "trailing dots and spaces in the current folder: [$out]"

  verbatim='\\?\'$(full .)
  run "$verbatim\\abc" "$verbatim\\abc." "$verbatim\\sub\\..\\abc" "$verbatim/abc"
  want_err=$(printf '%s\n' "$verbatim\\abc. was not found." \
    "$verbatim\\sub\\..\\abc contains an invalid path." "$verbatim/abc contains an invalid path.")
  [ "$out" = "$(expected_digest abc)" ] || fail "a \\?\\ path: got [$out]"
  [ "$err" = "$want_err" ] || fail "\\?\\ paths: got [$err] want [$want_err]"
fi

# A digest that cannot be written is a failure with its cause on standard error, after the
# reports of the paths; a closed standard output that nothing was written to is none, as for
# md5sum (only the missing path fails). Each case: where standard output goes, the path,
# whether the cause follows.
cases=("full abc yes" "closed abc yes" "closed missing no" "full missing no")
for case in "${cases[@]}"; do
  read -r target path under_wine <<<"$case"
  status=0
  if [ "$target" = full ]; then
    timeout 60 "${emulator[@]}" "$hashfile" "$path" >/dev/full 2>stderr || status=$?
  else
    timeout 60 "${emulator[@]}" "$hashfile" "$path" >&- 2>stderr || status=$?
  fi
  err=$(tr -d '\r' <stderr | grep -v '^wine: ' || true)
  reports=""
  [ "$path" = missing ] && reports="$(full missing) was not found."
  [ "$status" -eq 1 ] || fail "$case: exit status $status, want 1"
  if [ "$under_wine" = no ]; then
    [ "$err" = "$reports" ] || fail "$case: expected standard error [$reports], got [$err]"
  else
    [ -n "$reports" ] && reports+=$'\n'
    # md5sum's words: the reason only for a closed descriptor.
    want_error="hashfile: write error"
    [ "$target" = closed ] && want_error+=": Bad file descriptor"
    [ "$err" = "${reports}${want_error}" ] ||
      fail "$case: expected standard error [${reports}${want_error}], got [$err]"
  fi
done

# From the root folder a relative path is named "/" and the path, once.
missing_at_root="hashfile-e2e-missing-$$"
[ ! -e "/$missing_at_root" ] || fail "/$missing_at_root exists"
status=0
(cd / && timeout 60 "${emulator[@]}" "$hashfile" "$missing_at_root" >"$work/stdout" \
  2>"$work/stderr") || status=$?
err=$(tr -d '\r' <"$work/stderr" | grep -av '^wine: ' || true)
if ((${#emulator[@]})); then root_name="Z:\\$missing_at_root"; else root_name="/$missing_at_root"; fi
[ "$err" = "$root_name was not found." ] ||
  fail "from the root folder: expected [$root_name was not found.], got [$err]"
[ "$status" -eq 1 ] || fail "from the root folder: exit status $status, want 1"

if ((${#emulator[@]} == 0)); then
  # A reader that leaves its pipe non-blocking: a write to it while it is full fails (EAGAIN)
  # until the reader catches up, and hashfile writes on then, losing nothing.
  run_program python3 "$(dirname "$(readlink -f "$0")")/full_pipe.py" "$hashfile" abc missing r1024
  want=$(printf '%s\n' "$(expected_digest abc)" "$(expected_digest r1024)")
  [ "$out" = "$want" ] || fail "a full non-blocking pipe: expected [$want], got [$out]"
  [ "$err" = "$(full missing) was not found." ] || fail "a full non-blocking pipe: stderr [$err]"
  [ "$status" -eq 1 ] || fail "a full non-blocking pipe: exit status $status, want 1"
fi

# No path at all: a usage error in GNU's words, status 1.
run
[ "$status" -eq 1 ] || fail "exit status $status without arguments, want 1"
[ "$err" = "hashfile: missing file operand"$'\n'"Try 'hashfile --help' for more information." ] ||
  fail "no usage error: [$err]"

finish
echo "hashfile end to end: all checks passed"
