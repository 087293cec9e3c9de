#!/usr/bin/env bash
# hashfile.exe on a real Windows console (wineconsole on the session's virtual display): a name
# outside ASCII shows as itself, not as its UTF-8 bytes in the console's code page (437 here),
# in a digest's line on standard output and in an error on standard error; the screen is read
# back as characters by console_probe.exe. To a file the same error stays UTF-8 bytes.
# Usage: hashfile_console.sh HASHFILE CONSOLE_PROBE STATE_DIR
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_console.sh HASHFILE CONSOLE_PROBE STATE_DIR}")
probe=$(readlink -f "${2:?usage: hashfile_console.sh HASHFILE CONSOLE_PROBE STATE_DIR}")
state=${3:?usage: hashfile_console.sh HASHFILE CONSOLE_PROBE STATE_DIR}
session=$(dirname "$(readlink -f "$0")")/../wine/session.sh
"$session" start "$state"
eval "$("$session" env "$state")"
# Wine reads the Unix arguments in the locale's character set: UTF-8, as the names are written.
export LANG=C.UTF-8
unset LC_ALL

# shellcheck source=script_support.sh
source "$(dirname "$(readlink -f "$0")")/script_support.sh"
scratch hashfile-console
wine_work=$(printf 'Z:%s' "$work" | tr / '\\')

printf 'unicode' >'ü Ж.bin'
digest=0x$(md5sum <'ü Ж.bin' | cut -c1-32 | tr a-f A-F)
missing="$wine_work\\missing ü Ж.txt"

timeout 60 wineconsole "$probe" "$wine_work\\shown.txt" "$hashfile" 'ü Ж.bin' 'missing ü Ж.txt' \
  >/dev/null 2>&1 || fail "wineconsole ended with status $?"
[ -f shown.txt ] || { echo "FAIL: the probe wrote nothing" >&2; exit 1; }
want="status 1
$digest
$missing was not found."
got=$(tail -n +2 shown.txt)
[ "$got" = "$want" ] || fail "the console shows [$got], want [$want]"
grep -q '^code page 437$' shown.txt || fail "the console's code page: $(head -1 shown.txt)"

# Files and pipes get the bytes, UTF-8 under the program's manifest.
status=0
timeout 60 wine "$hashfile" 'ü Ж.bin' 'missing ü Ж.txt' >stdout 2>stderr || status=$?
[ "$(tr -d '\r' <stdout)" = "$digest" ] || fail "to a file: digests [$(cat stdout)]"
[ "$(tr -d '\r' <stderr | grep -av '^wine: ')" = "$missing was not found." ] ||
  fail "to a file: errors [$(cat stderr)]"
[ "$status" -eq 1 ] || fail "to a file: exit status $status, want 1"

finish
echo "hashfile on a console: all checks passed"
