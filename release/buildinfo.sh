#!/usr/bin/env bash
# What built a release, in the spirit of Debian's .buildinfo: the source's commit and date, and
# the exact Debian package versions of every tool and library whose version can change the bytes.
# Two builds of one commit with the same packages give the same file: no folder, no build time.
#
# Usage: buildinfo.sh commit SOURCE_DIR
#          prints the commit that the source tree holds, with "-dirty" when the tree differs from
#          it (changed tracked files, or new files that are not ignored: the build reads those
#          too, and a status that git cannot give counts as a difference), or "none" when the
#          source's folder is not itself the top of a git checkout
#        buildinfo.sh time SOURCE_DIR
#          prints the time of that commit (seconds since 1970), or fails when there is none
#        SOURCE_DATE_EPOCH=SECONDS buildinfo.sh write OUTPUT SOURCE_DIR VERSION TOOL...
#          writes OUTPUT; TOOLs are the commands and files that the build runs and reads
#          (compilers, resource compiler, cmake and its modules, make, python): the packages that
#          own them and the programs and libraries that they run and read are listed
set -euo pipefail

# Whether the folder is the top of a git work tree: a source unpacked inside another checkout
# (an archive of it, a vendored copy) is not that checkout's commit.
own_checkout() {
  [ "$(git -C "$1" rev-parse --is-inside-work-tree 2>/dev/null)" = true ] &&
    [ -z "$(git -C "$1" rev-parse --show-cdup 2>/dev/null)" ]
}

commit() {
  local hash changes
  if ! own_checkout "$1" || ! hash=$(git -C "$1" rev-parse --verify -q HEAD 2>/dev/null); then
    echo none
    return
  fi
  if ! changes=$(git -C "$1" status --porcelain --untracked-files=normal 2>/dev/null) ||
    [ -n "$changes" ]; then
    echo "$hash-dirty"
  else
    echo "$hash"
  fi
}

commit_time() {
  own_checkout "$1" && git -C "$1" log -1 --format=%ct 2>/dev/null
}

# The files that the build's tools run or read, beyond the tools themselves.
files_read() {
  local tool
  for tool in "$@"; do
    if [[ $tool == */* ]]; then echo "$tool"; else command -v "$tool"; fi
    case $(basename "$tool") in
      *-w64-mingw32-gcc* | *-w64-mingw32-g++*)
        "$tool" -print-prog-name=cc1
        "$tool" -print-prog-name=cc1plus
        "$tool" -print-prog-name=collect2
        "$tool" -print-prog-name=ld
        "$tool" -print-prog-name=as
        "$tool" -print-file-name=libstdc++.a
        "$tool" -print-file-name=libgcc.a
        "$tool" -print-file-name=libgcc_eh.a
        "$tool" -print-file-name=libwinpthread.a
        "$tool" -print-file-name=libkernel32.a
        "$tool" -print-file-name=crt2.o
        ;;
      *-w64-mingw32-windres)
        # windres preprocesses with the target's plain gcc, whichever thread model the system's
        # alternative gives it.
        local gcc=${tool%windres}gcc
        command -v "$gcc"
        "$gcc" -print-prog-name=cc1
        ;;
      python3*)
        # The packer's ZIP module, and zlib, whose version decides the compressed bytes.
        "$tool" -c 'import zipfile; print(zipfile.__file__)'
        ldd "$(command -v "$tool")" | sed -n 's/^.*libz\.so[^ ]* => \([^ ]*\).*$/\1/p'
        ;;
    esac
  done
}

write() {
  local output=$1 source=$2 version=$3
  shift 3
  : "${SOURCE_DATE_EPOCH:?buildinfo.sh: SOURCE_DATE_EPOCH must be set}"
  local paths=() missing=() packages
  mapfile -t paths < <(files_read "$@" | sed '/^$/d' | xargs readlink -f | sort -u)
  packages=$(dpkg-query -S "${paths[@]}" 2>/dev/null) || true
  for path in "${paths[@]}"; do
    grep -qF ": $path" <<<"$packages" && continue
    # usrmerge: dpkg knows some files by their /lib path only.
    missing+=("${path#/usr}")
  done
  if ((${#missing[@]})); then
    packages+=$'\n'$(dpkg-query -S "${missing[@]}") || {
      echo "buildinfo.sh: a file that the build reads belongs to no Debian package" >&2
      exit 1
    }
  fi
  {
    echo "Format: 1.0"
    echo "Source: HashDrop"
    echo "Version: $version"
    echo "Commit: $(commit "$source")"
    echo "Source-Date-Epoch: $SOURCE_DATE_EPOCH"
    echo "Installed-Build-Depends:"
    sed 's/: .*$//' <<<"$packages" | tr ', ' '\n\n' | sed '/^$/d' | sort -u |
      xargs dpkg-query -W -f='${Package} (= ${Version})\n' | sed 's/^/ /; $!s/$/,/'
  } >"$output.new"
  mv "$output.new" "$output"
}

case ${1:-} in
  commit) commit "${2:?usage: buildinfo.sh commit SOURCE_DIR}" ;;
  time) commit_time "${2:?usage: buildinfo.sh time SOURCE_DIR}" ;;
  write) shift && write "$@" ;;
  *)
    echo "usage: buildinfo.sh commit|time SOURCE_DIR | buildinfo.sh write OUTPUT SOURCE_DIR VERSION TOOL..." >&2
    exit 2
    ;;
esac
