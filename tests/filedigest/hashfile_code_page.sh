#!/usr/bin/env bash
# hashfile.exe where Windows ignores the manifest's UTF-8 code page (before Windows 10 version
# 1903): a copy without that entry runs with the ANSI code page, 1252 here. A name that 1252
# cannot hold is refused as an invalid path and the look-alike file beside it is not hashed; a
# name that it holds is hashed. Usage: hashfile_code_page.sh HASHFILE MANIFEST_TOOL EMULATOR...
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_code_page.sh HASHFILE MANIFEST_TOOL EMULATOR...}")
tool=$(readlink -f "${2:?usage: hashfile_code_page.sh HASHFILE MANIFEST_TOOL EMULATOR...}")
shift 2
emulator=("$(readlink -f "${1:?no emulator}")" "${@:2}")
# Wine reads the Unix arguments in the locale's character set: UTF-8, as the names are written.
export LANG=C.UTF-8
unset LC_ALL

source "$(dirname "$(readlink -f "$0")")/script_support.sh"
scratch hashfile-code-page

# Runs a program with the arguments (see run_program), its output read in the code page named by
# $encoding: the narrow bytes of the program.
encoding=UTF-8
run() {
  run_program "$@"
  out=$(printf '%s' "$out" | iconv -f "$encoding" -t UTF-8)
  err=$(printf '%s' "$err" | iconv -f "$encoding" -t UTF-8 || true)
}

digest() { printf '0x%s' "$(md5sum <"$1" | cut -c1-32 | tr a-f A-F)"; }

# The copies: hashfile and the tool itself (to read the code page that a copy gets).
cp "$hashfile" hashfile.exe
cp "$hashfile" hashfile-utf8.exe
cp "$tool" acp.exe
for exe in hashfile.exe acp.exe; do
  run "$tool" strip "$exe"
  [ "$status" -eq 0 ] || { echo "FAIL: cannot strip $exe: $err" >&2; exit 1; }
done
run "$tool" acp
[ "$out" = 65001 ] || fail "the tool itself runs with code page [$out], want 65001"
for lang in C C.UTF-8; do
  status=0
  acp=$(LANG=$lang timeout 60 "${emulator[@]}" ./acp.exe acp 2>/dev/null | tr -d '\r') || status=$?
  [ "$acp" = 1252 ] || fail "LANG=$lang: a stripped copy runs with code page [$acp], want 1252"
done

# "Ā" is not in 1252 (best fit: "A"); "é" is. A.txt is the look-alike that must never be hashed.
printf 'the one with a macron' >'Ā.txt'
printf 'the look-alike' >A.txt
printf 'e acute' >'é.txt'
mkdir 'Ā' A
printf 'inside the folder with a macron' >'Ā/é.txt'
printf 'inside the look-alike folder' >A/é.txt

# The program with its manifest: every name is held.
run ./hashfile-utf8.exe 'Ā.txt' 'é.txt'
[ "$out" = "$(digest 'Ā.txt')
$(digest 'é.txt')" ] || fail "with the UTF-8 manifest: got [$out] [$err]"
[ "$status" -eq 0 ] || fail "with the UTF-8 manifest: exit status $status"

# The copy writes its narrow bytes, in 1252, to files and pipes.
encoding=CP1252

# The copy: the name with a macron is refused, as the code page shows it; é is hashed.
wine_folder=$(printf 'Z:%s' "$PWD" | tr / '\\')
run ./hashfile.exe 'Ā.txt' 'é.txt' "$wine_folder\\Ā.txt"
[ "$out" = "$(digest 'é.txt')" ] || fail "code page 1252: digests [$out], want only é.txt's"
[[ "$out" != *"$(digest A.txt)"* ]] || fail "code page 1252: the look-alike A.txt was hashed"
want_err="?.txt contains an invalid path.
$wine_folder\\?.txt contains an invalid path."
[ "$err" = "$want_err" ] || fail "code page 1252: errors [$err], want [$want_err]"
[ "$status" -eq 1 ] || fail "code page 1252: exit status $status, want 1"

# A current folder that the code page cannot hold: its files have no full path in it, and the
# file of that name in the look-alike folder is not hashed either.
cd 'Ā'
run ../hashfile.exe 'é.txt'
[ "$out" = "" ] && [ "$err" = "é.txt contains an invalid path." ] && [ "$status" -eq 1 ] ||
  fail "a folder outside 1252: got [$out] [$err] status $status"
[[ "$out" != *"$(digest ../A/é.txt)"* ]] || fail "the file in the look-alike folder was hashed"
cd ..

finish
echo "hashfile under code page 1252: all checks passed"
