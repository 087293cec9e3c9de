#!/usr/bin/env bash
# Signs a built release's programs with Authenticode (SHA-256) and packs them with the signed
# read-me, BUILDINFO and their sums in HashDrop-<version>-win64-signed.zip, beside the unsigned
# archive, which stays as it is. The certificate's password comes from HASHDROP_SIGN_PASSWORD,
# or with --password-stdin from standard input (release.sh's way: then no environment holds it).
# It is taken out of the environment at once, so that no program started here has it, and it
# reaches openssl and osslsigncode through a file that only this user can read, in a private
# folder removed on exit, never through a command line, which every user of the machine can read.
# A failure leaves no signed archive, whole or in part.
#
# Usage: HASHDROP_SIGN_PASSWORD=... sign.sh [--password-stdin] check CERT.pfx
#          exits 0 when CERT.pfx opens with the password, else says why in one line
#        HASHDROP_SIGN_PASSWORD=... sign.sh [--password-stdin] sign CERT.pfx TREE [OUTDIR]
#            [TIMESTAMP_URL] [SIGNATURES]
#          signs the programs of the release tree TREE (build/windows-release) into OUTDIR
#          (TREE when not given), with an RFC 3161 timestamp from TIMESTAMP_URL when given, and
#          writes each program's signature (its certificate table) as SIGNATURES/NAME.sig, once
#          the release's check accepts it with the certificates of CERT.pfx
set -euo pipefail
# Allexport (bash -a, SHELLOPTS=allexport) would export the password's copy to every program.
set +a
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "sign.sh: $*" >&2
  exit 1
}

# The password, out of the environment; a shell trace pauses while it is read.
traced=false
case $- in *x*) traced=true ;; esac
{ set +x; } 2>/dev/null
password="" password_set=""
if [ "${1:-}" = --password-stdin ]; then
  shift
  IFS= read -r -d '' password || true
  password_set="set"
elif [ -n "${HASHDROP_SIGN_PASSWORD+set}" ]; then
  password=$HASHDROP_SIGN_PASSWORD password_set="set"
fi
unset HASHDROP_SIGN_PASSWORD
if $traced; then set -x; fi

private=$(mktemp -d /tmp/hashdrop-sign.XXXXXX)
partial=""
trap 'rm -rf "$private" ${partial:+"$partial"}' EXIT
trap 'exit 1' HUP INT TERM

# The password, in a mode-600 file that osslsigncode reads (printf is the shell's own: no
# command line holds it). A shell trace (bash -x, SHELLOPTS=xtrace) would print the printf with
# its argument: it pauses around it.
password_file() {
  [ -n "$password_set" ] || fail "HASHDROP_SIGN_PASSWORD is not set"
  local traced=false
  case $- in *x*) traced=true ;; esac
  { set +x; } 2>/dev/null
  (umask 077 && printf '%s' "$password" >"$private/password")
  if $traced; then set -x; fi
  echo "$private/password"
}

check() {
  local cert=$1 secret
  [ -f "$cert" ] || fail "no such certificate: $cert"
  secret=$(password_file)
  # OpenSSL 3 opens older PKCS#12 files (RC2, 3DES) only with its legacy algorithms.
  openssl pkcs12 -in "$cert" -noout -passin "file:$secret" >/dev/null 2>&1 ||
    openssl pkcs12 -legacy -in "$cert" -noout -passin "file:$secret" >/dev/null 2>&1 ||
    fail "cannot open $cert with HASHDROP_SIGN_PASSWORD: wrong password, or not a PKCS#12 (.pfx) file"
}

sign() {
  local cert=$1 tree=$2 out=${3:-$2} url=${4:-} signatures=${5:-}
  check "$cert"
  local unsigned=("$tree"/HashDrop-*-win64.zip)
  [ ${#unsigned[@]} -eq 1 ] && [ -f "${unsigned[0]}" ] || fail "no release archive in $tree"
  local name=${unsigned[0]##*/}
  local signed=$out/${name%.zip}-signed.zip
  [ -d "$out" ] || fail "no such folder: $out"
  rm -f "$signed"
  partial="$signed.part"

  local program timestamp=()
  [ -z "$url" ] || timestamp=(-ts "$url")
  mkdir "$private/files"
  for program in shell/HashDrop.exe hashfile/hashfile.exe; do
    osslsigncode sign -pkcs12 "$cert" -readpass "$private/password" -h sha256 \
      -n HashDrop "${timestamp[@]}" -in "$tree/$program" \
      -out "$private/files/$(basename "$program")" >"$private/log" 2>&1 || {
      grep -v '^Failed$' "$private/log" | head -n 3 >&2
      fail "could not sign $program"
    }
  done
  if [ -n "$signatures" ]; then
    # The signature as the check will read it: the pfx's certificates stand for the publisher's.
    openssl pkcs12 -in "$cert" -nokeys -passin "file:$private/password" -out "$private/chain.pem" \
      >/dev/null 2>&1 || openssl pkcs12 -legacy -in "$cert" -nokeys -passin \
      "file:$private/password" -out "$private/chain.pem" >/dev/null 2>&1
    mkdir "$private/signatures"
    for program in HashDrop.exe hashfile.exe; do
      /usr/bin/python3 -I "$here/check.py" table "$private/files/$program" \
        "$private/signatures/$program.sig" >/dev/null &&
        why=$(/usr/bin/python3 -I "$here/check.py" signature "$private/signatures/$program.sig" \
          "$private/chain.pem") || fail "the signature of $program is not one that the check accepts: $why"
    done
  fi
  cp "$tree/res/readme-signed.txt" "$private/files/readme.txt"
  cp "$tree/BUILDINFO" "$private/files/BUILDINFO"
  # The packer writes the archive whole or not at all.
  SOURCE_DATE_EPOCH=$(cat "$tree/commit_time") /usr/bin/python3 "$here/pack.py" \
    "$signed" "$private"/files/*
  if [ -n "$signatures" ]; then
    mkdir -p "$signatures"
    cp "$private/signatures"/*.sig "$signatures/"
  fi
  echo "$signed"
}

case ${1:-} in
  check) check "${2:?usage: sign.sh check CERT.pfx}" ;;
  sign) sign "${2:?usage: sign.sh sign CERT.pfx TREE [OUTDIR] [TIMESTAMP_URL] [SIGNATURES]}" \
    "${3:?TREE}" "${4:-}" "${5:-}" "${6:-}" ;;
  *)
    fail "usage: sign.sh [--password-stdin] check CERT.pfx |" \
      "sign.sh [--password-stdin] sign CERT.pfx TREE [OUTDIR] [TIMESTAMP_URL] [SIGNATURES]"
    ;;
esac
