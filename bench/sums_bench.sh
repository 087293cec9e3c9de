#!/usr/bin/env bash
# Whole-process benchmark of hashfile -a against each algorithm's coreutils program on one
# cached 1 GiB file, by turns, five rounds: the median elapsed time of each and the ratio (the
# program's time over hashfile's: 1.0 or more is as fast). Then the scaling of hashfile -c over
# its workers: 10,000 cached files of 1 to 8 KiB and, from /, this machine's package lists,
# with HASHFILE_BENCH_WORKERS (the benchmark's knob) at 1, 2, 3, 4, 8, ... and the processors.
# Not part of ctest.
#   HASHFILE   the program to measure (default build/linux/hashfile/hashfile)
#   ROUNDS     rounds of each measurement (default 5)
set -euo pipefail
hashfile=$(readlink -f "${HASHFILE:-build/linux/hashfile/hashfile}")
[ -x "$hashfile" ] || { echo "no $hashfile: build the linux preset first, or set HASHFILE" >&2; exit 2; }
rounds=${ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "processors: $(nproc); load: $(uptime | sed 's/.*load average: //')"

# The median of the elapsed times of `rounds` runs of a command.
median() {  # median COMMAND...
  local times=() i start end
  for ((i = 0; i < rounds; i++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

head -c 1073741824 /dev/urandom >"$work/big"
cat "$work/big" >/dev/null
declare -A programs=([md5]=md5sum [sha1]=sha1sum [sha224]=sha224sum [sha256]=sha256sum
  [sha384]=sha384sum [sha512]=sha512sum [blake2b]=b2sum)
for algorithm in md5 sha1 sha224 sha256 sha384 sha512 blake2b; do
  if ! "$hashfile" -a "$algorithm" --version >/dev/null 2>&1; then
    echo "-a $algorithm: not computed by this build"
    continue
  fi
  program=${programs[$algorithm]}
  theirs=$(median "$program" "$work/big")
  ours=$(median "$hashfile" -a "$algorithm" "$work/big")
  printf -- '-a %-8s ratio %.2f  (hashfile %.3f s, %s %.3f s)\n' "$algorithm" \
    "$(echo "$theirs / $ours" | bc -l)" "$ours" "$program" "$theirs"
done
rm "$work/big"

mkdir "$work/small"
for i in $(seq 10000); do head -c $((1024 + RANDOM % 7169)) /dev/urandom >"$work/small/f$i"; done
(cd "$work/small" && md5sum f* >../small.md5 && cat f* >/dev/null)
lists=(/var/lib/dpkg/info/*.md5sums)
(cd / && cat "${lists[@]}" >/dev/null 2>&1 && "$hashfile" -c "${lists[@]}" >/dev/null 2>&1) || true
one_small=$(cd "$work/small" && HASHFILE_BENCH_WORKERS=1 median "$hashfile" -c ../small.md5)
one_dpkg=$(cd / && HASHFILE_BENCH_WORKERS=1 median "$hashfile" -c "${lists[@]}")
counts=()
for ((n = 1; n < $(nproc); n = n < 4 ? n + 1 : n * 2)); do counts+=("$n"); done
counts+=("$(nproc)")
for n in "${counts[@]}"; do
  small=$(cd "$work/small" && HASHFILE_BENCH_WORKERS=$n median "$hashfile" -c ../small.md5)
  dpkg=$(cd / && HASHFILE_BENCH_WORKERS=$n median "$hashfile" -c "${lists[@]}")
  printf '%2d workers: 10,000 small files %.3f s (%.2fx one), package lists %.3f s (%.2fx one)\n' \
    "$n" "$small" "$(echo "$one_small / $small" | bc -l)" "$dpkg" "$(echo "$one_dpkg / $dpkg" | bc -l)"
done
echo "load after: $(uptime | sed 's/.*load average: //')"
