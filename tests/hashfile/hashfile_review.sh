#!/usr/bin/env bash
# hashfile against md5sum where a review and a mutation run found them apart, a row each: the
# same command line (a shell snippet, $P the program) gives the same standard output, standard
# error (hashfile in md5sum's place) and exit status. Natively every row; under Wine the rows of
# names that climb through a file ("plain/..", "plain/x"). Usage: hashfile_review.sh HASHFILE
# [EMULATOR...]
# shellcheck disable=SC2016 # each snippet is expanded by the shell that runs it, $P its program
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_review.sh HASHFILE [EMULATOR...]}")
shift
emulator=("$@")
export LC_ALL=C.UTF-8
unset POSIXLY_CORRECT

work="" out="" err="" status=0
source "$(dirname "$(readlink -f "$0")")/script_support.sh"
scratch hashfile-review

printf abc >plain
printf 'source bytes\n' >src
head -c 3000 /dev/urandom >r3000
md5sum plain >good
abc=900150983cd24fb0d6963f7d28e17f72
printf '%s  -\n' "$abc" >dash-list
printf '%s  -\n%s  copy\n' "$(md5sum <src | cut -c1-32)" "$(md5sum <src | cut -c1-32)" >tee-list
printf 'improper\n' >improper-list
printf '%s  plain/x\n%s  missing/x\n' "$abc" "$abc" >folder-part
printf '\xef\xbb\xbf%s  plain\n\xef\xbb\xbf%s  plain\n' "$abc" "$abc" >two-marks
printf '%s  v\vt\n%s  o\xc0\xafn\n' "$abc" "$abc" >odd-names
climbing=(plain/.. plain/. missing/../plain plain/x plain/)
for name in "${climbing[@]}"; do printf '%s  %s\n' "$abc" "$name"; done >climbing
mkdir many
for i in $(seq 1000); do printf 'x%d' "$i" >"many/f$i"; done
(cd many && md5sum f*) >many-list
sed '$s/^./0/' many-list >many-list-bad

# The program under test as one word for the snippets: a script that runs it through the
# emulator, in a folder of its own whose path holds no blank, whatever the build's path holds.
runner_dir=$(mktemp -d /tmp/hashfile-review-run.XXXXXX)
trap 'rm -rf "$work" "$runner_dir"' EXIT
runner=$runner_dir/hashfile
printf '#!/usr/bin/env bash\nexec %s "$@"\n' "$(printf '%q ' "${emulator[@]}" "$hashfile")" >"$runner"
chmod +x "$runner"

# Runs the snippet with $P as md5sum and as hashfile ($A empty, and -a md5), and compares the
# three outputs.
compare() {  # compare LABEL SNIPPET
  local label=$1 snippet=$2 want_status=0 got_status=0
  P=md5sum A="" bash -c "$snippet" >want.out 2>want.err || want_status=$?
  P=$runner A="-a md5" bash -c "$snippet" >got.out 2>got.err || got_status=$?
  sed -e 's/^md5sum: /hashfile: /' -e "s/'md5sum --help'/'hashfile --help'/" want.err >want.err2
  tr -d '\r' <got.out >got.out2
  tr -d '\r' <got.err | grep -av '^wine: ' >got.err2 || true
  [ "$got_status" -eq "$want_status" ] ||
    fail "$label: exit status $got_status, md5sum's $want_status [$(cat got.err2)]"
  cmp -s want.out got.out2 || fail "$label: standard output [$(cat got.out2)], md5sum's [$(cat want.out)]"
  cmp -s want.err2 got.err2 || fail "$label: standard error [$(cat got.err2)], md5sum's [$(cat want.err2)]"
}

if ((${#emulator[@]} == 0)); then
  # A regular file listed after a stream is read only once the stream is done: tee writes
  # `copy` while hashfile reads standard input.
  for round in 1 2 3 4 5; do
    rm -f copy
    : >copy
    compare "tee, round $round" 'head -c 3000000 /dev/urandom >big; cat src big src | tee copy | $P -c tee-list >/dev/null; cat src | tee copy | $P -c tee-list'
  done
  # Likewise a FIFO whose writer writes `copy` as it feeds the FIFO, a moment after the run
  # starts: until then `copy` holds older bytes, which a file read ahead of the FIFO would give.
  printf '%s  pipe\n%s  copy\n' "$(md5sum <src | cut -c1-32)" "$(md5sum <src | cut -c1-32)" >fifo-list
  for round in 1 2 3; do
    compare "FIFO writing a later file, round $round" \
      'rm -f pipe; mkfifo pipe; printf stale >copy; (sleep 0.2; tee copy <src >pipe) & $P -c fifo-list; wait'
  done
  # Standard input closed: "-" is a bad descriptor, and the list never stands in for it.
  compare "closed input, dash in a list" '$P -c dash-list <&-'
  compare "closed input as the list" '$P -c <&-'
  compare "closed input, -a md5" '$P $A - <&-'
  compare "closed input, -a md5, a file after it" '$P $A - plain <&-'
  # A list's summary after every one of its results and before the next list's, though the
  # workers read on into the next list: both streams in one.
  compare "two lists, one summary between" \
    'cd many && $P -c ../many-list-bad ../many-list 2>&1 | sed "s/^md5sum: /hashfile: /"'
  # Few descriptors: every file is still read. Not under the sanitizers, whose runtime needs
  # descriptors of its own for its checks.
  if [ -z "${HASHDROP_SANITIZED:-}" ]; then
    compare "six descriptors" 'cd many && prlimit --nofile=6 $P -c ../many-list | tail -3'
  fi
  # Standard output closed with nothing to write; help and version to a full device; standard
  # error unwritable with warnings to give.
  compare "quiet to a closed output" '$P --quiet -c good >&-'
  compare "status to a closed output" '$P --status -c good >&-'
  compare "version to a full device" '$P --version >/dev/full'
  compare "help to a full device" '$P --help >/dev/full'
  compare "warnings to a full device" '$P -c improper-list good 2>/dev/full'
  compare "warnings to a closed error" '$P -c improper-list good 2>&-'
  # The planted faults.
  compare "POSIXLY_CORRECT" 'POSIXLY_CORRECT=1 $P -c good -w good'
  compare "an option with two =" '$P --quiet=a=b -c good'
  compare "a vertical tab and an overlong sequence quoted" '$P -c odd-names'
  compare "ignore-missing reports a file used as a folder" '$P -c --ignore-missing folder-part'
  # A line costs about what it costs md5sum: a 50 MB name, and one of 25 million escaped line
  # ends (50 MB in the list). The same outputs, and hashfile's peak memory within 1.5 times
  # md5sum's and 8 MiB (the line reader's buffer and the program's own).
  { printf '%s  ' "$abc"; head -c 50000000 /dev/zero | tr '\0' a; echo; } >long-name
  python3 -c 'import sys; sys.stdout.write("\\" + sys.argv[1] + "  " + "\\n" * 25000000 + "\n")' \
    "$abc" >escaped-name
  for list in long-name escaped-name; do
    compare "a line of $list" "\$P -c $list"
    # AddressSanitizer's red zones and quarantine are no measure of the program's own memory.
    if grep -qa __asan_init "$hashfile"; then continue; fi
    /usr/bin/time -f %M -o want.kb md5sum -c "$list" >/dev/null 2>&1 || true
    /usr/bin/time -f %M -o got.kb "$hashfile" -c "$list" >/dev/null 2>&1 || true
    want_kb=$(tail -1 want.kb) got_kb=$(tail -1 got.kb)
    ((got_kb <= want_kb * 3 / 2 + 8192)) ||
      fail "a line of $list: peak memory $got_kb KiB, md5sum's $want_kb KiB"
  done
  rm long-name escaped-name
fi
# Names that climb through a file or a missing folder, or use a file as one.
compare "climbing through a file" '$P -c climbing'
compare "climbing, ignore-missing" '$P -c --ignore-missing climbing'

# hashfile's own: -z without -a refused; --version exits 0; --help names -c, --check; a byte
# order mark skipped before the first line only.
run_program "$hashfile" -z plain
if [ "$status" -ne 1 ] || [ -n "$out" ]; then fail "-z without -a: status $status, output [$out]"; fi
run_program "$hashfile" --version
[ "$status" -eq 0 ] || fail "--version: status $status"
run_program "$hashfile" --help
if [ "$status" -ne 0 ] || ! grep -q -- '-c, --check' <<<"$out"; then
  fail "--help: status $status [$out]"
fi
run_program "$hashfile" -c --warn two-marks
want_err=$'hashfile: two-marks: 2: improperly formatted MD5 checksum line\nhashfile: WARNING: 1 line is improperly formatted'
if [ "$status" -ne 0 ] || [ "$out" != "plain: OK" ] || [ "$err" != "$want_err" ]; then
  fail "byte order marks: status $status, output [$out], errors [$err]"
fi
finish
