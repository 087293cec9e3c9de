#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, only those missing.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev       # native tree, sanitizers, libFuzzer
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 # Windows tree and windres
  googletest libgtest-dev libbenchmark-dev       # tests and benchmarks
  libssl-dev openssl                             # reference MD5, tests and benchmarks only
  b3sum xxhash                                   # reference BLAKE3 and XXH128 (tests, benchmarks)
  python3-jsonschema python3-yaml                # the package manifests' schema check (tests)
  wine wine64 fonts-dejavu-core xvfb xdotool x11-utils imagemagick # running the .exe on a virtual display
  python3 python3-xlib                           # end-to-end harness and its XDND drop source
  fonts-wine fonts-wqy-microhei                  # Tahoma for the dialog font, a CJK face
  locales-all                                    # every locale, so that LANG picks Wine's language
  xclip pcmanfm                                  # X clipboard sources for the paste tests
  osslsigncode                                   # Authenticode signing of the release
  git                                            # the release's commit, and its rebuild to check it
  unzip libarchive-tools                         # other readers of the release archive (tests)
  shellcheck                                     # the shell scripts' check (tests/scripts)
  time
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
