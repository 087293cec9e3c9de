#!/usr/bin/env bash
# Whole-process benchmark of hashfile -a against each algorithm's coreutils program on one
# cached 1 GiB file, by turns, five rounds: the median elapsed time of each and the median of
# the rounds' ratios (the program's time over hashfile's: 1.0 or more is as fast). Then the scaling of hashfile -c over
# its workers: 10,000 cached files of 1 to 8 KiB and, from /, this machine's package lists,
# with HASHFILE_BENCH_WORKERS (the benchmark's knob) at 1, 2, 3, 4, 8, ... and the processors,
# every count once in each round, so that the machine's changing load weighs on all alike; and
# beside them, as the machine's own bound, the small files split among as many md5sum
# processes as there are processors. Not part of ctest.
#   HASHFILE       the program to measure (default build/linux/hashfile/hashfile)
#   ROUNDS         rounds of each speed measurement (default 5)
#   SCALE_ROUNDS   rounds of the scaling (default 11)
#   SKIP_SPEED     set: the scaling only
set -euo pipefail
hashfile=$(readlink -f "${HASHFILE:-build/linux/hashfile/hashfile}")
[ -x "$hashfile" ] || { echo "no $hashfile: build the linux preset first, or set HASHFILE" >&2; exit 2; }
rounds=${ROUNDS:-5}
scale_rounds=${SCALE_ROUNDS:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "processors: $(nproc); load: $(uptime | sed 's/.*load average: //')"

# The elapsed time of one run of a command, read from bash's own clock: a clock program run
# before and after would add its own start, a millisecond or two, to each.
elapsed() {  # elapsed COMMAND...
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  echo "$EPOCHREALTIME - $start" | bc
}

# The median of the times in a file, one a line.
median_of() {  # median_of FILE
  sort -n "$1" | sed -n "$((($(wc -l <"$1") + 1) / 2))p"
}


if [ -z "${SKIP_SPEED:-}" ]; then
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
    # By turns, each round's ratio from its two runs side by side: the machine's speed drifts
    # by a fifth from minute to minute here, less from one second to the next.
    : >"$work/theirs"
    : >"$work/ours"
    : >"$work/ratios"
    for ((i = 0; i < rounds; i++)); do
      theirs=$(elapsed "$program" "$work/big")
      ours=$(elapsed "$hashfile" -a "$algorithm" "$work/big")
      echo "$theirs" >>"$work/theirs"
      echo "$ours" >>"$work/ours"
      echo "$theirs / $ours" | bc -l >>"$work/ratios"
    done
    printf -- '-a %-8s ratio %.2f  (hashfile %.3f s, %s %.3f s)\n' "$algorithm" \
      "$(median_of "$work/ratios")" "$(median_of "$work/ours")" "$program" \
      "$(median_of "$work/theirs")"
  done
  rm "$work/big"
fi

mkdir "$work/small"
for i in $(seq 10000); do head -c $((1024 + RANDOM % 7169)) /dev/urandom >"$work/small/f$i"; done
(cd "$work/small" && md5sum f* >../small.md5 && cat f* >/dev/null)
lists=(/var/lib/dpkg/info/*.md5sums)
(cd / && cat "${lists[@]}" >/dev/null 2>&1 && "$hashfile" -c "${lists[@]}" >/dev/null 2>&1) || true
counts=()
for ((n = 1; n < $(nproc); n = n < 4 ? n + 1 : n * 2)); do counts+=("$n"); done
counts+=("$(nproc)")
split -n "l/$(nproc)" -d "$work/small.md5" "$work/part."
# The small files' list split among one md5sum process per processor, all at once.
md5sum_split() {
  local part
  for part in "$work"/part.*; do md5sum -c "$part" >/dev/null & done
  wait
}
for ((round = 0; round < scale_rounds; round++)); do
  for n in "${counts[@]}"; do
    (cd "$work/small" && HASHFILE_BENCH_WORKERS=$n elapsed "$hashfile" -c ../small.md5) >>"$work/small.$n"
    (cd / && HASHFILE_BENCH_WORKERS=$n elapsed "$hashfile" -c "${lists[@]}") >>"$work/dpkg.$n"
  done
  (cd "$work/small" && elapsed md5sum -c ../small.md5) >>"$work/md5sum.one"
  (cd "$work/small" && elapsed md5sum_split) >>"$work/md5sum.split"
done
one_small=$(median_of "$work/small.1")
one_dpkg=$(median_of "$work/dpkg.1")
for n in "${counts[@]}"; do
  small=$(median_of "$work/small.$n")
  dpkg=$(median_of "$work/dpkg.$n")
  printf '%2d workers: 10,000 small files %.4f s (%.2fx one), package lists %.3f s (%.2fx one)\n' \
    "$n" "$small" "$(echo "$one_small / $small" | bc -l)" "$dpkg" "$(echo "$one_dpkg / $dpkg" | bc -l)"
done
md5sum_one=$(median_of "$work/md5sum.one")
md5sum_split=$(median_of "$work/md5sum.split")
printf 'md5sum on the small files: %.4f s; split among %d md5sum processes: %.4f s (%.2fx)\n' \
  "$md5sum_one" "$(nproc)" "$md5sum_split" "$(echo "$md5sum_one / $md5sum_split" | bc -l)"
echo "load after: $(uptime | sed 's/.*load average: //')"
