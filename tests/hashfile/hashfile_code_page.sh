#!/usr/bin/env bash
# hashfile.exe where Windows ignores the manifest's UTF-8 code page (before Windows 10 version
# 1903): a copy without that entry runs with the ANSI code page, 1252 here. A name that 1252
# cannot hold is refused as an invalid path and the look-alike file beside it is not hashed; a
# name that it holds is hashed; a list's names are opened in UTF-16 and all read. Then code page 932 (Japanese): a path of two-byte characters is
# counted in UTF-16 units, and a long name's report is cut between its characters. Usage: hashfile_code_page.sh HASHFILE MANIFEST_TOOL EMULATOR...
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_code_page.sh HASHFILE MANIFEST_TOOL EMULATOR...}")
tool=$(readlink -f "${2:?usage: hashfile_code_page.sh HASHFILE MANIFEST_TOOL EMULATOR...}")
shift 2
emulator=("$(readlink -f "${1:?no emulator}")" "${@:2}")
# Wine reads the Unix arguments in the locale's character set: UTF-8, as the names are written.
export LANG=C.UTF-8
unset LC_ALL

# shellcheck source=script_support.sh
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

# A list is UTF-8 whatever the code page, and --check opens its names through UTF-16 as md5sum
# would open them: the name with a macron is read too; the results name the files as the code
# page shows them.
printf '%s  Ā.txt\n%s  é.txt\n' "$(md5sum <'Ā.txt' | cut -c1-32)" "$(md5sum <'é.txt' | cut -c1-32)" \
  >list.md5
run ./hashfile.exe --check list.md5
[ "$out" = "?.txt: OK
é.txt: OK" ] || fail "code page 1252, a list: got [$out]"
[ "$err" = "" ] || fail "code page 1252, a list: errors [$err]"
[ "$status" -eq 0 ] || fail "code page 1252, a list: exit status $status, want 0"

# A current folder that the code page cannot hold: its files have no full path in it, and the
# file of that name in the look-alike folder is not hashed either.
cd 'Ā'
run ../hashfile.exe 'é.txt'
[ "$out" = "" ] && [ "$err" = "é.txt contains an invalid path." ] && [ "$status" -eq 1 ] ||
  fail "a folder outside 1252: got [$out] [$err] status $status"
[[ "$out" != *"$(digest ../A/é.txt)"* ]] || fail "the file in the look-alike folder was hashed"
cd ..

# A Japanese system before Windows 10 version 1903: code page 932, where a kanji or katakana takes
# two bytes (and the second can be a "\" or a letter) but one UTF-16 unit of the path limit.
# The session sets C.UTF-8 for every program: here, its environment with a Japanese locale.
cat >japanese.sh <<EOF
#!/usr/bin/env bash
eval "\$('$(dirname "${emulator[0]}")/session.sh' env '${emulator[1]}')"
LANG=ja_JP.UTF-8 exec wine "\$@"
EOF
chmod +x japanese.sh
emulator=("$work/japanese.sh")
run_program ./acp.exe acp
[ "$out" = 932 ] || fail "LANG=ja_JP.UTF-8: a stripped copy runs with code page [$out], want 932"
encoding=CP932

# Folders of 40 kanji, 40 and 40, and a file of 16: 136 kanji, 272 bytes in code page 932 but
# 136 units, so far under 260 units even with the folder that holds them.
kanji() { # COUNT: that many kanji, among them 表 (95 5C in code page 932)
  local text='' i
  for ((i = 0; i < $1; i++)); do text+=${kanji_cycle[i % 5]}; done
  printf '%s' "$text"
}
kanji_cycle=(日 本 語 表 現)
deep="$(kanji 40)/$(kanji 40)/$(kanji 40)"
mkdir -p "$deep"
printf 'a file deep in kanji' >"$deep/$(kanji 16).txt"
relative=$(printf '%s' "$deep/$(kanji 16).txt" | tr / '\\')
run ./hashfile.exe "$relative" "$wine_folder\\$relative"
want="$(digest "$deep/$(kanji 16).txt")"
[ "$out" = "$want
$want" ] || fail "code page 932: digests [$out] [$err], want the file's twice"
[ "$status" -eq 0 ] || fail "code page 932: exit status $status for the kanji path"

# A missing name of 300 katakana ア (83 41: its second byte an "A"), over the path limit: its
# report is shortened in the middle, on whole characters, and says why. Read as code page 932
# strictly, byte for byte as written.
long_name=$(printf 'ア%.0s' $(seq 300))
run_program ./hashfile.exe "$long_name"
[ "$status" -eq 1 ] || fail "code page 932: exit status $status for the long name, want 1"
tr -d '\r' <"$work/stderr" | grep -av '^wine: ' >report.txt || true
python3 - "$long_name" report.txt <<'PYTHON' || fail "code page 932: the long name's report"
import sys

name, report = sys.argv[1], open(sys.argv[2], "rb").read()
reason = " contains an invalid path.\n"
try:
    text = report.decode("cp932")
except UnicodeDecodeError as error:
    sys.exit(f"FAIL: not code page 932 text: {error}: {report!r}")
if len(report) - 1 > 511:
    sys.exit(f"FAIL: expected at most 511 bytes, got {len(report) - 1}")
head, dots, rest = text.partition("...")
if not dots or not rest.endswith(reason):
    sys.exit(f"FAIL: expected start...end{reason!r}, got {text!r}")
tail = rest[: -len(reason)]
if not (head and name.startswith(head) and tail and name.endswith(tail)):
    sys.exit(f"FAIL: expected the name's own start and end, got {head!r} ... {tail!r}")
if len(report) - 1 < 511 - 2:
    sys.exit(f"FAIL: expected as much of the name as fits, got {len(report) - 1} bytes")
PYTHON

finish
echo "hashfile under code pages 1252 and 932: all checks passed"
