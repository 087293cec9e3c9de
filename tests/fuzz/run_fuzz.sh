#!/usr/bin/env bash
# Runs the MD5 fuzzer for a bounded time from a small seed corpus made here, in WORK_DIR.
# Usage: run_fuzz.sh FUZZER WORK_DIR SECONDS
# libFuzzer exits non-zero on a digest mismatch (abort) or any sanitizer report.
set -euo pipefail
fuzzer=$1 work=$2 seconds=$3

rm -rf "$work"
mkdir -p "$work/corpus" "$work/seeds"
cd "$work"
# Seeds: no cuts, the RFC 1321 messages; one cut at 3; three cuts of 64 at offset 1.
printf '\000' >seeds/empty
printf '\000abc' >seeds/abc
printf '\000message digest' >seeds/message-digest
printf '\011\003\000abcdefghijklmnopqrstuvwxyz' >seeds/cut3
head -c 300 /dev/zero | tr '\0' 'a' | { printf '\031\100\000\100\200\100\000'; cat; } >seeds/cuts64

exec "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=20 -print_final_stats=1 \
  corpus seeds
