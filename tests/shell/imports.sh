#!/usr/bin/env bash
# The programs start on every Windows that their manifest names: neither imports a function that
# Windows 7 lacks without an update (the DLL search calls of KB2533623), which would keep the
# loader from starting it there. Both restrict their DLL search alike: they look
# SetDefaultDllDirectories up at run time and fall back on SetDllDirectoryW. Neither imports a DLL
# that Windows may take from the program's own folder.
# Usage: imports.sh OBJDUMP HASHDROP_EXE HASHFILE_EXE
set -euo pipefail
objdump=${1:?usage: imports.sh OBJDUMP HASHDROP_EXE HASHFILE_EXE}
shift 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The functions that a program imports, one "DLL function" a line.
imports() {
  "$objdump" -p "$1" | awk '/DLL Name:/ { dll = toupper($3) } /^\t[0-9a-f]+\t +[0-9]+ / { print dll, $3 }'
}

for exe in "$@"; do
  list=$(imports "$exe")
  grep -q '^KERNEL32.DLL ' <<<"$list" || fail "$exe: no kernel32 imports read: [$list]"
  for late in SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory; do
    if grep -q "^KERNEL32.DLL $late\$" <<<"$list"; then fail "$exe imports $late"; fi
  done
  for needed in GetProcAddress SetDllDirectoryW; do
    grep -q "^KERNEL32.DLL $needed\$" <<<"$list" || fail "$exe does not import $needed"
  done
  # The name it looks up at run time.
  grep -qa SetDefaultDllDirectories "$exe" || fail "$exe never names SetDefaultDllDirectories"
  # A DLL imported statically loads before the search is restricted, from the program's own
  # folder first unless Windows always takes it from the system folder (its known DLLs): only
  # those. CNG's bcrypt.dll, which is not one, is loaded at run time by its full path.
  for dll in $(awk '{ print $1 }' <<<"$list" | sort -u); do
    case $dll in
      KERNEL32.DLL | USER32.DLL | SHELL32.DLL | MSVCRT.DLL | GDI32.DLL | ADVAPI32.DLL | OLE32.DLL) ;;
      *) fail "$exe imports $dll, which is not one of the known DLLs" ;;
    esac
  done
done

if ((failures)); then exit 1; fi
echo "imports: no function that Windows 7 may lack, only known DLLs"
