#!/usr/bin/env bash
# Whole-process benchmark of hashfile --check against md5sum --check in three cases: a list of
# 10,000 small files (1 to 4 KiB, cached), one cached 1 GiB file, and 5,000 lists of one file
# each: the two run by turns for N rounds; prints each one's median elapsed and processor time
# and the ratios, after checking that both write the same lines. Then the memory rule: peak
# memory over a list of 1,000 lines and one of 1,000,000 (names of missing files,
# --ignore-missing), which must be about the same. Not run by CTest.
#
#   bench/check_bench.sh [ROUNDS]
# Environment:
#   HASHFILE   the program to measure (default build/linux/hashfile/hashfile)
#   BENCH_DIR  where the files and lists are kept between runs (default /tmp/hashdrop-bench)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-7}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/check_bench.sh [ROUNDS]" >&2; exit 2; }
hashfile=$(readlink -f "${HASHFILE:-build/linux/hashfile/hashfile}")
bench_dir=${BENCH_DIR:-/tmp/hashdrop-bench}
[ -x "$hashfile" ] || { echo "no $hashfile: build the linux preset first, or set HASHFILE" >&2; exit 2; }
for tool in md5sum python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

# The files, made once: random bytes, sizes spread over 1 to 4 KiB; the list written by md5sum.
files=$bench_dir/check-files
mkdir -p "$files"
if [ ! -s "$files/list.md5" ] || [ "$(wc -l <"$files/list.md5")" -ne 10000 ]; then
  python3 - "$files" <<'PYTHON'
import os, random, sys

folder = sys.argv[1]
sizes = random.Random(24)
for i in range(10000):
    with open(os.path.join(folder, f"f{i:05d}.bin"), "wb") as f:
        f.write(os.urandom(sizes.randint(1024, 4096)))
PYTHON
  (cd "$files" && md5sum f*.bin >list.md5.new && mv list.md5.new list.md5)
fi
cat "$files"/f*.bin >/dev/null  # into the page cache

# One cached 1 GiB file, and 5,000 lists of one file each (a run of many small lists).
big=$bench_dir/check-big
mkdir -p "$big"
if [ ! -s "$big/list.md5" ]; then
  head -c $((1 << 30)) /dev/urandom >"$big/big.bin"
  (cd "$big" && md5sum big.bin >list.md5)
fi
cat "$big/big.bin" >/dev/null
lists=$bench_dir/check-lists
mkdir -p "$lists"
if [ ! -s "$lists/l4999.md5" ]; then
  printf abc >"$lists/abc"
  for ((i = 0; i < 5000; i++)); do
    echo "900150983cd24fb0d6963f7d28e17f72  abc" >"$lists/l$i.md5"
  done
fi

# The command's folder and lists for each case.
case_folder() {
  case $1 in
    small) echo "$files" ;;
    big) echo "$big" ;;
    lists) echo "$lists" ;;
  esac
}
case_lists() {
  case $1 in
    small | big) echo list.md5 ;;
    lists) (cd "$lists" && ls l*.md5 | sort -V | tr '\n' ' ') ;;
  esac
}

# One timed run of a tool over a case: prints its elapsed seconds and its processor seconds
# (user and system), the second less sensitive to other load on the machine.
measure() {  # measure NAME CASE
  local command folder list_words
  folder=$(case_folder "$2")
  read -ra list_words <<<"$(case_lists "$2")"
  case $1 in
    md5sum) command=(md5sum --check "${list_words[@]}") ;;
    hashfile) command=("$hashfile" --check "${list_words[@]}") ;;
  esac
  (cd "$folder" && /usr/bin/time -f '%e %U %S' -o "$bench_dir/times" "${command[@]}" >/dev/null)
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$bench_dir/times"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

tools=(hashfile md5sum)
for bench_case in small big lists; do
  # Both must agree before they are timed.
  folder=$(case_folder "$bench_case")
  read -ra list_words <<<"$(case_lists "$bench_case")"
  want=$(cd "$folder" && md5sum --check "${list_words[@]}" 2>&1 | md5sum)
  got=$(cd "$folder" && "$hashfile" --check "${list_words[@]}" 2>&1 | md5sum)
  [ "$want" = "$got" ] || { echo "$bench_case: hashfile --check and md5sum --check differ" >&2; exit 1; }
  declare -A elapsed=() cpu=()
  case $bench_case in
    small) echo "10,000 cached files of 1 to 4 KiB, $rounds rounds, tools by turns" ;;
    big) echo "one cached 1 GiB file, $rounds rounds, tools by turns" ;;
    lists) echo "5,000 lists of one file, $rounds rounds, tools by turns" ;;
  esac
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 2; k++)); do
      tool=${tools[$(((r + k) % 2))]}
      read -r wall processor < <(measure "$tool" "$bench_case")
      elapsed[$tool]+="$wall "
      cpu[$tool]+="$processor "
      printf '  round %d %-8s %7.3f s elapsed %7.3f s processor\n' $((r + 1)) "$tool" "$wall" \
        "$processor"
    done
  done
  declare -A med_elapsed=() med_cpu=()
  for tool in "${tools[@]}"; do
    med_elapsed[$tool]=$(printf '%s\n' ${elapsed[$tool]} | median)
    med_cpu[$tool]=$(printf '%s\n' ${cpu[$tool]} | median)
  done
  printf '  median elapsed:   hashfile --check %.3f s, md5sum --check %.3f s\n' \
    "${med_elapsed[hashfile]}" "${med_elapsed[md5sum]}"
  printf '  median processor: hashfile --check %.3f s, md5sum --check %.3f s\n' \
    "${med_cpu[hashfile]}" "${med_cpu[md5sum]}"
  echo "  $bench_case: md5sum/hashfile elapsed ratio" \
    "$(ratio "${med_elapsed[md5sum]}" "${med_elapsed[hashfile]}") (>= 1.0: hashfile at least" \
    "as fast), processor ratio $(ratio "${med_cpu[md5sum]}" "${med_cpu[hashfile]}")"
done

# Memory: the list is read a line at a time, so its length does not show in peak memory.
for lines in 1000 1000000; do
  list=$bench_dir/missing-$lines.md5
  [ -s "$list" ] || awk -v n="$lines" \
    'BEGIN { for (i = 0; i < n; i++) printf "d41d8cd98f00b204e9800998ecf8427e  missing-%d\n", i }' \
    >"$list"
  # Nothing is verified there, so hashfile fails (status 1): only its peak memory counts.
  (cd "$bench_dir" && /usr/bin/time -f '%M' -o "$bench_dir/peak" "$hashfile" --check \
    --ignore-missing "$list" >/dev/null 2>&1) || true
  peak=$(tail -1 "$bench_dir/peak")
  printf 'peak memory, a list of %7d lines: %6d KiB\n' "$lines" "$peak"
done
