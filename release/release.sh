#!/usr/bin/env bash
# Builds the release from a clean tree (build/windows-release) and prints the archive's path, its
# SHA-256 and the size of each file in it. The same commit gives the same archive, byte for byte:
# its dates come from the commit (SOURCE_DATE_EPOCH, or the last commit's time when unset; see
# release/at_commit_time.sh). The build's own output goes to standard error. docs/release.md
# describes the whole release.
#
# Usage: release.sh [--sign CERT.pfx [--timestamp URL]] [--url-base URL]
#   --sign       also makes HashDrop-<version>-win64-signed.zip, its programs signed with the
#                certificate and key of CERT.pfx, whose password is HASHDROP_SIGN_PASSWORD (never
#                an argument: every user can read a command line); the unsigned archive is the
#                same either way. Only a tree that is its commit is signed: anyone can then
#                rebuild what was signed (release/verify-release.sh). Each program's signature
#                (its certificate table) goes to release/signatures/<version>/, for the
#                maintainer to commit: the check attaches it to the rebuilt program.
#   --timestamp  adds an RFC 3161 timestamp from that server, so that the signature outlives
#                the certificate
#   --url-base   writes the Scoop and winget manifests of the archive (the signed one when
#                signing) into build/windows-release/manifests/, its download URL being
#                URL/<archive's name>
set -euo pipefail

fail() {
  echo "release.sh: $*" >&2
  exit 1
}
cert="" url="" base=""
while (($#)); do
  case $1 in
    --sign) (($# > 1)) || fail "--sign needs a certificate (.pfx)"; cert=$2 && shift 2 ;;
    --timestamp) (($# > 1)) || fail "--timestamp needs a URL"; url=$2 && shift 2 ;;
    --url-base) (($# > 1)) || fail "--url-base needs a URL"; base=$2 && shift 2 ;;
    *) fail "unknown argument $1 (usage: release.sh [--sign CERT.pfx [--timestamp URL]]" \
      "[--url-base URL])" ;;
  esac
done
[ -z "$url" ] || [ -n "$cert" ] || fail "--timestamp goes with --sign"
# A relative certificate path is the caller's, from the folder that the script was started in.
case $cert in
  "" | /*) ;;
  *) cert=$PWD/$cert ;;
esac
cd "$(dirname "$0")/.."
# The manifests' URL is checked before a minute's build.
[ -z "$base" ] || /usr/bin/python3 -I release/manifests.py --check-url "$base" ||
  fail "--url-base takes an https:// URL of printable characters, without spaces"

# The password goes to the signing tool alone: no program that this script starts has it in its
# environment, the build (installer, CMake, compilers) and the signing script included. Under
# allexport (bash -a, SHELLOPTS=allexport) every variable set would be exported: it is turned
# off. A shell trace pauses while the password is handled.
set +a
traced=false
case $- in *x*) traced=true ;; esac
{ set +x; } 2>/dev/null
password=${HASHDROP_SIGN_PASSWORD-} password_set=${HASHDROP_SIGN_PASSWORD+set}
unset HASHDROP_SIGN_PASSWORD
export -n password password_set
if $traced; then set -x; fi

# Runs release/sign.sh, the password on its standard input (a pipe, written by the shell's
# own printf: no command line or environment holds it), untraced.
release_sign() {
  local status=0 traced=false
  case $- in *x*) traced=true ;; esac
  { set +x; } 2>/dev/null
  if [ -n "$password_set" ]; then
    release/sign.sh --password-stdin "$@" < <(printf '%s' "$password") || status=$?
  else
    release/sign.sh "$@" || status=$?
  fi
  if $traced; then set -x; fi
  return "$status"
}

# Everything that would stop the signing is checked before a minute's build.
if [ -n "$cert" ]; then
  release_sign check "$cert"
  case $(release/buildinfo.sh commit .) in
    none) fail "the source is no git checkout: a signed release must name its commit" ;;
    *-dirty) fail "the tree differs from its commit (git status): commit first, so that what is signed can be rebuilt from its commit" ;;
  esac
fi

bash scripts/install-deps.sh >&2

tree=build/windows-release
[ -d "$tree/wine" ] && tests/wine/session.sh stop "$tree/wine" >/dev/null 2>&1 || true
rm -rf "$tree"
start=$(date +%s)
cmake --preset windows-release >&2
cmake --build --preset windows-release --target release >&2
seconds=$(($(date +%s) - start))

archives=("$PWD/$tree"/HashDrop-*-win64.zip)
archive=${archives[0]}
echo "archive:      $archive"
echo "sha256:       $(sha256sum <"$archive" | cut -d' ' -f1)"
echo "size:         $(stat -c %s "$archive") bytes"
/usr/bin/python3 - "$archive" <<'PY'
import sys, zipfile
for e in zipfile.ZipFile(sys.argv[1]).infolist():
    if not e.is_dir():
        print("%-13s %d bytes" % (e.filename.split("/")[-1] + ":", e.file_size))
PY
echo "built in:     $seconds s"
if [ -n "$cert" ]; then
  version=${archive##*/HashDrop-}
  version=${version%-win64.zip}
  signatures=release/signatures/$version
  signed=$(release_sign sign "$cert" "$PWD/$tree" "" "$url" "$PWD/$signatures")
  echo "signed:       $signed"
  echo "sha256:       $(sha256sum <"$signed" | cut -d' ' -f1)"
  echo "signatures:   $PWD/$signatures/ (commit them: the check of the signed archive needs them)"
  archive=$signed
fi
if [ -n "$base" ]; then
  /usr/bin/python3 -I release/manifests.py "$archive" "$base" "$PWD/$tree/manifests"
  echo "manifests:    $PWD/$tree/manifests/"
fi
