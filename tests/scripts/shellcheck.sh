#!/usr/bin/env bash
# Every shell script of the source passes shellcheck at warning level: each *.sh file and each
# file whose first line starts a shell (#!/bin/sh, #!/usr/bin/env bash, ...), among the files
# that git tracks or would add (new ones not ignored); in a source without its own git checkout
# (an unpacked archive), among the files that find sees, the build trees left out. An exception
# is written beside its line, with why.
# Usage: shellcheck.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: shellcheck.sh SOURCE_DIR}"

files() {
  if [ "$(git rev-parse --is-inside-work-tree 2>/dev/null)" = true ] &&
    [ -z "$(git rev-parse --show-cdup)" ]; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . \( -name .git -o -path ./build \) -prune -o -type f -printf '%P\0'
  fi
}

scripts=()
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue # tracked, but deleted in the working tree
  if [[ $file == *.sh ]] ||
    head -n 1 -- "$file" | grep -qE '^#! *(/usr)?/bin/(env +)?(ba|da|k)?sh( |$)'; then
    scripts+=("$file")
  fi
done < <(files)
((${#scripts[@]})) || {
  echo "shellcheck.sh: no shell script found in $PWD" >&2
  exit 1
}
echo "shellcheck -S warning on ${#scripts[@]} scripts"
shellcheck -S warning -- "${scripts[@]}"
