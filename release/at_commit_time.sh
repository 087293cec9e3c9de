#!/bin/sh
# Runs a command of the release build with SOURCE_DATE_EPOCH set: as given, or else the time of
# the source tree's last commit. The linker writes it into the PE header, the packer gives it to
# every entry of the archive: the dates of a release are its commit's, not its build's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  here=$(dirname "$0")
  SOURCE_DATE_EPOCH=$("$here/buildinfo.sh" time "$here/..") || {
    echo "at_commit_time.sh: the source is no git checkout: set SOURCE_DATE_EPOCH" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH
exec "$@"
