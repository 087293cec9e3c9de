#!/usr/bin/env bash
# hashfile --check against md5sum --check itself: the same lists (every form, upper and lower
# case, CR LF, escaped names, missing and unreadable files, mismatches, improperly formatted
# lines, empty lists, standard input, several lists, names with spaces) under every option give
# the same standard output (under Wine with CR LF line ends), the same exit status and the same
# standard error, md5sum in hashfile's place. Then what only
# hashfile does: a byte order mark skipped, and on Windows "\" as a separator and a name that is
# not UTF-8 refused. Usage: hashfile_check.sh HASHFILE [EMULATOR...]
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_check.sh HASHFILE [EMULATOR...]}")
shift
emulator=("$@")
# md5sum's messages as the tests read them: English, names outside ASCII as themselves.
export LC_ALL=C.UTF-8

# Set by script_support.sh's scratch and run_program.
work="" out="" err="" status=0
source "$(dirname "$(readlink -f "$0")")/script_support.sh"
scratch hashfile-check

under_wine() { ((${#emulator[@]})); }

# The full path as hashfile's reports give it (see hashfile_e2e.sh).
full() {
  if under_wine; then
    printf 'Z:%s' "$(readlink -m "$1" | tr / '\\')"
  else
    printf '%s/%s' "$PWD" "$1"
  fi
}

# The files. Names with "\", a line end or a CR, and one that is not UTF-8, are POSIX names only.
printf abc >a.txt
printf xyz >b.txt
: >empty
head -c 3000 /dev/urandom >r3000
printf 'two spaces' >'name with  spaces.txt'
printf 'unicode' >'日本語 ü.txt'
mkdir sub folder
printf inner >sub/inner.txt
names=(a.txt b.txt empty r3000 'name with  spaces.txt' '日本語 ü.txt' sub/inner.txt)
if ! under_wine; then
  printf 1 >'back\slash'
  printf 2 >$'new\nline'
  printf 3 >$'cr\rname'
  printf 4 >$'\xff.bin'
  names+=('back\slash' $'new\nline' $'cr\rname' $'\xff.bin')
fi
abc=900150983cd24fb0d6963f7d28e17f72

# The lists: md5sum's own three forms, upper case, CR LF, and lists written by hand.
md5sum "${names[@]}" >text.md5
md5sum --binary "${names[@]}" | sed -E 's/^(\\?)([0-9a-f]{32})/\1\U\2/' >binary-upper.md5
md5sum --tag "${names[@]}" >tagged.md5
sed 's/$/\r/' tagged.md5 >tagged-crlf.md5
{
  echo "# a comment, and an empty line"
  echo
  md5sum a.txt
  echo "$abc  b.txt"
  echo "$abc *missing one"
  echo "MD5 (missing two) = $abc"
  echo "$abc  folder"
  echo "not a digest line"
  echo "MD5 (a.txt) = ${abc}0"
  echo "${abc:1}  a.txt"
  printf 'MD5 (b.txt) = %s\r\n' "$(md5sum <b.txt | cut -c1-32)"
  echo "$abc  sub/../b.txt"
} >mixed.md5
{
  echo "$abc  b.txt"
  echo "$abc  missing one"
  echo "improper"
  md5sum a.txt
} >one-each.md5
{
  md5sum a.txt
  echo "improper"
} >good-and-improper.md5
printf 'no digest\nhere either\n' >improper.md5
: >empty.md5
printf '%s  missing one\nMD5 (missing two) = %s\n%s  no folder/missing three\n' "$abc" "$abc" \
  "$abc" >missing.md5
printf '%s  b.txt\n' "$abc" >mismatch.md5
lists=(text.md5 binary-upper.md5 tagged.md5 tagged-crlf.md5 mixed.md5 one-each.md5
  good-and-improper.md5 improper.md5 empty.md5 missing.md5 mismatch.md5)

# Runs md5sum --check and hashfile --check with the same arguments, standard input from the
# file $input, and compares what they write and their exit status.
input=/dev/null
compare() {  # compare ARGUMENTS...
  local label="[$*]" md5sum_status=0
  md5sum --check "$@" <"$input" >md5sum.out 2>md5sum.err || md5sum_status=$?
  run_program "$hashfile" --check "$@" <"$input"
  [ "$status" -eq "$md5sum_status" ] ||
    fail "$label: exit status $status, md5sum's $md5sum_status [$err]"
  if under_wine; then
    sed 's/$/\r/' md5sum.out >want.out
  else
    cp md5sum.out want.out
  fi
  cmp -s want.out "$work/stdout" ||
    fail "$label: standard output differs: $(diff want.out "$work/stdout" | head -8)"

  # Standard error: md5sum's, with hashfile in its place, reports of unreadable files included.
  local want_err
  want_err=$(sed -e 's/^md5sum: /hashfile: /' -e "s/'md5sum --help'/'hashfile --help'/" md5sum.err)
  [ "$err" = "$want_err" ] || fail "$label: standard error: got [$err] want [$want_err]"
}

# Each list alone, then under each option all the lists in one run (a summary for each) and,
# natively, alone the lists whose exit status the option decides: the options' work is the
# same code on both platforms, and a run under Wine takes a second.
for list in "${lists[@]}"; do compare "$list"; done
options=("" --quiet --status --strict --ignore-missing -w "--strict -w" "--status --quiet"
  "-w --status" "--ignore-missing --quiet")
for option in "${options[@]}"; do
  read -ra option_words <<<"$option"
  compare "${option_words[@]}" "${lists[@]}"
  under_wine && continue
  for list in good-and-improper.md5 missing.md5 text.md5; do
    compare "${option_words[@]}" "$list"
  done
done

# The reports name the file as listed, quoted as md5sum quotes it, and say why in its words.
run_program "$hashfile" --check mixed.md5
for report in "hashfile: 'missing one': No such file or directory" \
  "hashfile: 'missing two': No such file or directory" "hashfile: folder: Is a directory"; do
  grep -qxF -- "$report" <<<"$err" || fail "no report [$report] in [$err]"
done

# Standard input, alone and among lists, and a file named "-" in a list: standard input.
input=text.md5
compare -
compare mixed.md5 - one-each.md5
compare - -
printf '%s  -\n' "$abc" >dash.md5
printf abc >abc.in
input=abc.in
compare dash.md5
compare --quiet - <<<"$abc  -"
input=/dev/null
if ! under_wine; then
  # A stream listed twice (/dev/stdin, "-"), read in its turn each time, never twice at once:
  # from a file both read it whole; from a pipe the second finds it ended.
  printf '%s  /dev/stdin\n%s  a.txt\n%s  /dev/stdin\n%s  -\n' "$abc" "$abc" "$abc" "$abc" \
    >streams.md5
  input=abc.in
  compare streams.md5
  md5sum_status=0
  md5sum --check streams.md5 < <(cat abc.in) >md5sum.out 2>md5sum.err || md5sum_status=$?
  run_program "$hashfile" --check streams.md5 < <(cat abc.in)
  [ "$out" = "$(cat md5sum.out)" ] && [ "$status" -eq "$md5sum_status" ] ||
    fail "a stream listed twice from a pipe: [$out] status $status, md5sum [$(cat md5sum.out)]"
  input=/dev/null
fi

# The reversed form (one space), which no later text-form line may follow in the same run.
printf '%s a.txt\n%s  b.txt\n' "$abc" "$(md5sum <b.txt | cut -c1-32)" >reversed.md5
compare reversed.md5
compare reversed.md5 text.md5
compare -w text.md5 reversed.md5

# Lists that cannot be read: md5sum's report, no summary, exit status 1, and the other lists
# are checked.
for list in 'no such list.md5' folder; do
  compare "$list" text.md5
done

# Long paths: a list and a listed file whose full paths are far beyond 260 characters are read
# (on Windows through the "\\?\" form), and a missing one is passed over by --ignore-missing.
deep=$(printf 'd%.0s' {1..100})/$(printf 'e%.0s' {1..100})/$(printf 'f%.0s' {1..100})
mkdir -p "$deep"
printf abc >"$deep/long.txt"
printf '%s  %s\n%s  %s\n' "$abc" "$deep/long.txt" "$abc" "$deep/gone.txt" >"$deep/list.md5"
compare "$deep/list.md5"
compare --ignore-missing "$deep/list.md5"

# A byte order mark before the first line is skipped: the list reads as without it.
printf '\xEF\xBB\xBF' | cat - mixed.md5 >bom.md5
md5sum_status=0
md5sum --check mixed.md5 >md5sum.out 2>/dev/null || md5sum_status=$?
run_program "$hashfile" --check bom.md5
[ "$out" = "$(cat md5sum.out)" ] && [ "$status" -eq "$md5sum_status" ] ||
  fail "a byte order mark: got [$out] status $status, want [$(cat md5sum.out)] $md5sum_status"
[[ "$err" == *"hashfile: WARNING: 3 lines are improperly formatted"* ]] ||
  fail "a byte order mark counted as improperly formatted: [$err]"

if under_wine; then
  # "\" separates as "/" does; a name that is not UTF-8 names no file on Windows, though a
  # file of that very name (bytes) is there.
  printf 4 >$'\xff.bin'
  printf '%s  sub\\inner.txt\n%s  sub/inner.txt\n%s  \xff.bin\n' "$(md5sum <sub/inner.txt |
    cut -c1-32)" "$(md5sum <sub/inner.txt | cut -c1-32)" "$(md5sum <$'\xff.bin' | cut -c1-32)" \
    >windows.md5
  run_program "$hashfile" --check windows.md5
  want=$(printf 'sub\\inner.txt: OK\nsub/inner.txt: OK\n\xff.bin: FAILED open or read')
  [ "$out" = "$want" ] || fail "Windows names: got [$out] want [$want]"
  not_utf8="Invalid or incomplete multibyte or wide character"
  want_err=$(printf '%s\n' "hashfile: ''\$'\\377''.bin': $not_utf8" \
    "hashfile: WARNING: 1 listed file could not be read")
  [ "$err" = "$want_err" ] || fail "Windows names: errors [$err] want [$want_err]"
  [ "$status" -eq 1 ] || fail "Windows names: exit status $status, want 1"

  # Absolute Windows paths in a list, as users list "H:\TEST\x": with "\" and "/", a drive's
  # root, and a missing file there; the names shown as listed.
  sha() { sha256sum <"$1" | cut -c1-64; }
  printf '%s  %s\n' "$(sha a.txt)" "$(full a.txt)" "$(sha b.txt)" "$(full b.txt | tr '\\' /)" \
    "$(sha a.txt)" "$(full sub/inner.txt)" "$(sha a.txt)" "$(full gone.txt)" >absolute.sha256
  run_program "$hashfile" -a sha256 -c absolute.sha256
  want=$(printf '%s: OK\n%s: OK\n%s: FAILED\n%s: FAILED open or read' "$(full a.txt)" \
    "$(full b.txt | tr '\\' /)" "$(full sub/inner.txt)" "$(full gone.txt)")
  want_err=$(printf '%s\n' "hashfile: '$(full gone.txt)': No such file or directory" \
    "hashfile: WARNING: 1 listed file could not be read" \
    "hashfile: WARNING: 1 computed checksum did NOT match")
  [ "$out" = "$want" ] || fail "absolute paths: expected [$want], got [$out]"
  [ "$err" = "$want_err" ] || fail "absolute paths: expected errors [$want_err], got [$err]"
  [ "$status" -eq 1 ] || fail "absolute paths: expected exit status 1, got $status"

  # A list written on Windows reads back on Linux: each "\" of a name stays and is escaped as
  # coreutils escapes it, so that the list is byte for byte sha256sum's over files named so on
  # Linux, and sha256sum -c reads it there (CR LF line ends and all).
  run_program "$hashfile" -a sha256 a.txt 'sub\inner.txt' '日本語 ü.txt' 'name with  spaces.txt'
  cp "$work/stdout" windows.sha256
  mkdir linux
  cp a.txt '日本語 ü.txt' 'name with  spaces.txt' linux/
  cp sub/inner.txt 'linux/sub\inner.txt'
  want=$(cd linux && sha256sum a.txt 'sub\inner.txt' '日本語 ü.txt' 'name with  spaces.txt')
  [ "$out" = "$want" ] || fail "a list written on Windows: expected [$want], got [$out]"
  linux_status=0
  linux_out=$(cd linux && sha256sum -c --strict ../windows.sha256 2>&1) || linux_status=$?
  want=$(printf '%s: OK\n' a.txt 'sub\inner.txt' '日本語 ü.txt' 'name with  spaces.txt')
  [ "$linux_status" -eq 0 ] && [ "$linux_out" = "${want%$'\n'}" ] ||
    fail "a Windows list read by sha256sum -c: expected [$want], got [$linux_out] status $linux_status"

  # A list written on Linux reads on Windows, a name with "\" (escaped) naming the path there:
  # as sha256sum -c reads the same list on Linux.
  (cd linux && sha256sum a.txt 'sub\inner.txt' '日本語 ü.txt' 'name with  spaces.txt') >linux.sha256
  (cd linux && sha256sum --tag a.txt 'sub\inner.txt') >>linux.sha256
  want=$(cd linux && sha256sum -c ../linux.sha256)
  run_program "$hashfile" -a sha256 -c linux.sha256
  [ "$out" = "$want" ] && [ "$status" -eq 0 ] && [ -z "$err" ] ||
    fail "a Linux list read on Windows: expected [$want], got [$out] [$err] status $status"
fi

# The command line, read as md5sum reads its own: options anywhere until "--" (a file named
# "-x" is "-- -x"), bundled and abbreviated, and md5sum's usage errors with its status, 1.
printf 'x' >-x
printf 'check' >--check
printf 'quiet' >--quiet
digest() { printf '0x%s' "$(md5sum <"$1" | cut -c1-32 | tr a-f A-F)"; }
run_program "$hashfile" -- -x a.txt --check
[ "$out" = "$(digest -x; echo; digest a.txt; echo; digest --check)" ] && [ "$status" -eq 0 ] ||
  fail "arguments after -- are paths: [$out] [$err] status $status"
compare text.md5 --quiet
compare -- --check
compare -cw --stat text.md5 missing.md5
input=text.md5
compare
compare --
for arguments in "-x a.txt" "--qu a.txt" "--st text.md5" "--chec=1 text.md5" \
  "--strict -w a.txt" "--ignore-missing -w a.txt" "--tag text.md5" "-b text.md5" "-z text.md5"; do
  read -ra words <<<"$arguments"
  compare "${words[@]}"
done
input=/dev/null
run_program "$hashfile"
want_err="hashfile: missing file operand"$'\n'"Try 'hashfile --help' for more information."
[ "$status" -eq 1 ] && [ "$err" = "$want_err" ] || fail "no path: [$err] status $status"

finish
echo "hashfile --check against md5sum --check: all checks passed"
