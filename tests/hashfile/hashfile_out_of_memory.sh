#!/usr/bin/env bash
# hashfile when memory runs out: a build of it whose operator new fails once HASHDROP_FAIL_NEW is
# set (memory cannot run out on demand otherwise). A file that cannot be read then has no memory
# for its error: "Out of memory." on standard error, exit status 1, and the run goes on; a file
# that can be read is hashed as ever. Usage: hashfile_out_of_memory.sh PROGRAM [EMULATOR...]
set -euo pipefail
program=$(readlink -f "${1:?usage: hashfile_out_of_memory.sh PROGRAM [EMULATOR...]}")
shift
emulator=("$@")

# shellcheck source=script_support.sh
source "$(dirname "$(readlink -f "$0")")/script_support.sh"
scratch hashfile-oom

run() { run_program "$program" "$@"; }

printf abc >abc
abc=0x900150983CD24FB0D6963F7D28E17F72

# With memory, the program is hashfile as ever.
run missing abc
[ "$out" = "$abc" ] || fail "with memory: digests [$out]"
[[ "$err" == *"missing was not found." ]] || fail "with memory: errors [$err]"

export HASHDROP_FAIL_NEW=1
run missing abc missing-too
[ "$out" = "$abc" ] || fail "without memory: digests [$out]"
[ "$err" = "Out of memory.
Out of memory." ] || fail "without memory: errors [$err], want two lines of Out of memory."
[ "$status" -eq 1 ] || fail "without memory: exit status $status, want 1"

finish
echo "hashfile out of memory: all checks passed"
