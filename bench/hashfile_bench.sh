#!/usr/bin/env bash
# Whole-process benchmark of hashfile against md5sum and `openssl dgst -md5` on a cached 1 GiB
# file: the tools run by turns, in a rotating order, for N rounds; prints each one's median
# throughput, the ratios, and peak memory, also on a 16 MiB file to show that memory does not
# grow with the file. Not run by CTest.
#
#   bench/hashfile_bench.sh [ROUNDS]
# Environment:
#   HASHFILE   the program to measure (default build/linux/hashfile/hashfile)
#   BENCH_DIR  where the data files are kept between runs (default /tmp/hashdrop-bench)
#   WINE_EXE   optional: a hashfile.exe to measure under Wine against md5sum as well
#   WINE_STATE the Wine session folder for it (default: wine/ in the .exe's build tree)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
hashfile=${HASHFILE:-build/linux/hashfile/hashfile}
bench_dir=${BENCH_DIR:-/tmp/hashdrop-bench}
[ -x "$hashfile" ] || { echo "no $hashfile: build the linux preset first, or set HASHFILE" >&2; exit 2; }
for tool in md5sum openssl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

mkdir -p "$bench_dir"
big=$bench_dir/data-1GiB
small=$bench_dir/data-16MiB
[ -s "$big" ] && [ "$(stat -c %s "$big")" -eq 1073741824 ] ||
  head -c 1073741824 /dev/urandom >"$big"
[ -s "$small" ] && [ "$(stat -c %s "$small")" -eq 16777216 ] ||
  head -c 16777216 /dev/urandom >"$small"
cat "$big" "$small" >/dev/null  # into the page cache

# Each tool as a command over one file, in the array `cmd`.
tools=(hashfile md5sum openssl)
command_for() {  # command_for NAME FILE
  case $1 in
    hashfile) cmd=("$hashfile" "$2") ;;
    md5sum) cmd=(md5sum "$2") ;;
    openssl) cmd=(openssl dgst -md5 "$2") ;;
    wine) cmd=("$PWD/tests/wine/wine-run.sh" "$wine_state" "$WINE_EXE"
               "Z:$(readlink -f "$2" | tr / '\\')") ;;
  esac
}
if [ -n "${WINE_EXE:-}" ]; then
  wine_state=${WINE_STATE:-$(dirname "$(dirname "$(readlink -f "$WINE_EXE")")")/wine}
  tests/wine/session.sh start "$wine_state"
  tools+=(wine)
fi

# The 32 hex digits, lower case, from a tool's output.
digest_of() { tr 'A-F' 'a-f' | grep -oE '[0-9a-f]{32}' | tail -1; }

# One timed run: prints "seconds peak_kib digest".
measure() {  # measure NAME FILE
  local start end out
  command_for "$1" "$2"
  start=$(date +%s%N)
  out=$(/usr/bin/time -f '%M' -o "$bench_dir/rss" "${cmd[@]}" 2>/dev/null)
  end=$(date +%s%N)
  printf '%s %s %s\n' "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')" \
    "$(tail -1 "$bench_dir/rss")" "$(printf '%s' "$out" | digest_of)"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times rss_big rss_small
want=$(md5sum "$big" | digest_of)
echo "1 GiB cached file, $rounds rounds, tools in rotating order (${tools[*]})"
for ((r = 0; r < rounds; r++)); do
  n=${#tools[@]}
  for ((k = 0; k < n; k++)); do
    tool=${tools[$(((r + k) % n))]}
    read -r secs rss digest < <(measure "$tool" "$big")
    [ "$digest" = "$want" ] || { echo "$tool gave $digest, md5sum $want" >&2; exit 1; }
    times[$tool]+="$secs "
    rss_big[$tool]+="$rss "
    printf '  round %d %-8s %7.3f s %7d KiB\n' $((r + 1)) "$tool" "$secs" "$rss"
  done
done
for tool in "${tools[@]}"; do
  read -r _ rss _ < <(measure "$tool" "$small")
  rss_small[$tool]=$rss
done

echo
printf '%-9s %12s %18s %18s\n' tool 'median MiB/s' 'peak RSS 1 GiB' 'peak RSS 16 MiB'
declare -A speed
for tool in "${tools[@]}"; do
  med=$(printf '%s\n' ${times[$tool]} | median)
  speed[$tool]=$(awk -v s="$med" 'BEGIN { printf "%.1f", 1024 / s }')
  peak=$(printf '%s\n' ${rss_big[$tool]} | sort -n | tail -1)
  printf '%-9s %12s %14s KiB %14s KiB\n' "$tool" "${speed[$tool]}" "$peak" "${rss_small[$tool]}"
done
echo
ratio() { awk -v a="${speed[$1]}" -v b="${speed[$2]}" 'BEGIN { printf "%.3f", a / b }'; }
echo "hashfile/md5sum  throughput ratio: $(ratio hashfile md5sum)  (target >= 0.95)"
echo "hashfile/openssl throughput ratio: $(ratio hashfile openssl)"
if [ -n "${WINE_EXE:-}" ]; then
  echo "hashfile.exe under Wine/md5sum: $(ratio wine md5sum) (Wine's start-up included)"
fi
