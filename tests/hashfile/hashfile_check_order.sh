#!/usr/bin/env bash
# hashfile --check over a list longer than the files that it reads ahead, against md5sum
# --check on the same list: the results come in list order whichever file is read first, and
# what is not a file's result comes in its place (a file that cannot be read, an improperly
# formatted line under --warn, standard input named "-"), then the summary. Natively the list
# starts with a FIFO that is fed only a second later and holds another further on, and both
# streams go to one file, where each report must stand just before its FAILED line; under Wine
# standard output and standard error are compared apart. Usage:
# hashfile_check_order.sh HASHFILE [EMULATOR...]
set -euo pipefail
hashfile=$(readlink -f "${1:?usage: hashfile_check_order.sh HASHFILE [EMULATOR...]}")
shift
emulator=("$@")
export LC_ALL=C.UTF-8

# Set by script_support.sh's run_program.
out="" err="" status=0
source "$(dirname "$(readlink -f "$0")")/script_support.sh"
scratch hashfile-check-order

under_wine() { ((${#emulator[@]})); }

# 100 files of 0 to 3 KiB; every ninth is listed but missing; an improperly formatted line and
# standard input in the middle.
printf late >fifo.content
printf 'from standard input' >stdin.content
{
  if ! under_wine; then
    mkfifo slow-first.fifo slow-later.fifo
    echo "$(md5sum <fifo.content | cut -c1-32)  slow-first.fifo"
  fi
  for i in $(seq 1 100); do
    head -c $((i * 31)) /dev/urandom >"file-$i"
    md5sum "file-$i"
    ((i % 9 == 4)) && rm "file-$i"
    ((i == 40)) && echo "improper line"
    ((i == 60)) && echo "$(md5sum <stdin.content | cut -c1-32)  -"
    if ((i == 70)) && ! under_wine; then
      echo "$(md5sum <fifo.content | cut -c1-32)  slow-later.fifo"
    fi
  done
} >list.md5

# md5sum's lines as hashfile writes them: hashfile in md5sum's place.
to_hashfile() {
  sed -e 's/^md5sum: /hashfile: /'
}

# Feeds the FIFOs a second after the run starts, so that the files after them are read first.
feed_later() {
  under_wine && return
  (
    sleep 1
    cat fifo.content >slow-first.fifo
    cat fifo.content >slow-later.fifo
  ) &
}

for option in "" -w; do
  label="[--check $option]"
  read -ra words <<<"$option"
  md5sum_status=0
  feed_later
  md5sum --check "${words[@]}" list.md5 <stdin.content >md5sum.out 2>md5sum.err || md5sum_status=$?
  wait
  feed_later
  run_program "$hashfile" --check "${words[@]}" list.md5 <stdin.content
  wait
  [ "$status" -eq "$md5sum_status" ] || fail "$label: exit status $status, md5sum's $md5sum_status"
  [ "$out" = "$(cat md5sum.out)" ] ||
    fail "$label: standard output differs: $(diff md5sum.out <(printf '%s\n' "$out") | head -8)"
  if under_wine; then
    want_err=$(to_hashfile <md5sum.err)
    [ "$err" = "$want_err" ] || fail "$label: standard error differs: $(diff <(printf '%s\n' \
      "$want_err") <(printf '%s\n' "$err") | head -8)"
    continue
  fi
  # Both streams into one file.
  feed_later
  md5sum --check "${words[@]}" list.md5 <stdin.content >md5sum.all 2>&1 || true
  wait
  feed_later
  "$hashfile" --check "${words[@]}" list.md5 <stdin.content >hashfile.all 2>&1 || true
  wait
  to_hashfile <md5sum.all >want.all
  cmp -s want.all hashfile.all ||
    fail "$label: both streams in one file differ: $(diff want.all hashfile.all | head -8)"
done

finish
echo "hashfile --check in list order: all checks passed"
