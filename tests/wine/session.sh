#!/usr/bin/env bash
# A Wine session private to one build tree: a virtual X display (Xvfb), a Wine prefix and a
# persistent wineserver, all kept under STATE_DIR so that tests never touch a user's own.
#   session.sh start STATE_DIR   idempotent; prints nothing on success
#   session.sh stop STATE_DIR    ends the wineserver and the display
#   session.sh env STATE_DIR     prints the variables that a Wine command of the session needs
#   session.sh scale STATE_DIR DPI   starts the session at display scale DPI (96 is 100%)
set -euo pipefail

cmd=${1:?usage: session.sh start|stop|env STATE_DIR | scale STATE_DIR DPI}
state=${2:?usage: session.sh start|stop|env STATE_DIR}
mkdir -p "$state"
state=$(cd "$state" && pwd)
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)

# The user's language follows LANG under Wine: the tests run in English (C.UTF-8: the C locale,
# whose plain form would also make Wine read file names as ASCII) unless a test asks for another,
# and nothing set in the caller's environment overrides that. Wine itself starts through bin/wine.
session_env() {
  local path=$PATH
  case ":$path:" in *":$here/bin:"*) ;; *) path="$here/bin:$path" ;; esac
  echo "export PATH='$path' WINEPREFIX='$state/prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY=':$(cat "$state/display")' LANG=C.UTF-8 LC_ALL= LC_MESSAGES= LC_CTYPE= LANGUAGE="
}

# Wine does not find the fonts of its own package in the system folder, and would draw every
# dialog in a host font whose metrics are not Windows'. In the prefix's font folder, Tahoma
# stands for "MS Shell Dlg" as on Windows.
install_fonts() {
  local fonts="$state/prefix/drive_c/windows/Fonts" font
  mkdir -p "$fonts"
  for font in /usr/share/wine/fonts/*; do
    [ -e "$fonts/${font##*/}" ] || cp "$font" "$fonts/"
  done
}

# Tahoma has no Chinese, Japanese or Korean characters: Windows draws them in the faces that it
# links to Tahoma, which Wine links too but does not have. Debian's CJK face stands for them
# (once per prefix; the running server must know it before a program starts).
link_cjk_faces() {
  [ -f "$state/prefix/.cjk-faces" ] && return
  local face
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
    for face in "MS UI Gothic" SimSun PMingLiU Gulim; do
      printf '"%s"="WenQuanYi Micro Hei"\n' "$face"
    done
  } >"$state/cjk-faces.reg"
  wine regedit /S "$state/cjk-faces.reg" 9>&- </dev/null >/dev/null 2>&1
  wineserver -k 9>&- </dev/null >/dev/null 2>&1 || true
  touch "$state/prefix/.cjk-faces"
}

xvfb_alive() {
  [ -s "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null
}

start() {
  if ! xvfb_alive; then
    rm -f "$state/display" "$state/xvfb.pid"
    # -displayfd picks a free display number and writes it once the server listens.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 9>&- \
      3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    for _ in $(seq 100); do [ -s "$state/display" ] && break; sleep 0.1; done
    [ -s "$state/display" ] || { echo "session.sh: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
  fi
  eval "$(session_env)"
  if [ ! -f "$state/prefix/system.reg" ]; then
    wineboot -i 9>&- </dev/null >"$state/wineboot.log" 2>&1
  fi
  install_fonts
  link_cjk_faces
  # A persistent server makes every later Wine start quick. When it has just started (status 0;
  # 2 means one runs already), Wine's services and drivers are brought up here with our output
  # redirected: started by the first test instead, they inherit CTest's output pipe and CTest
  # waits for it until the server ends.
  if setsid wineserver -p 9>&- </dev/null >/dev/null 2>&1; then
    wineboot 9>&- </dev/null >>"$state/wineboot.log" 2>&1 || true
  fi
}

# Wine reads the display scale when its server starts: the server is restarted after the change.
scale() {
  local dpi=$1
  start
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    9>&- </dev/null >/dev/null
  wineserver -k 9>&- </dev/null >/dev/null 2>&1 || true
  start
}

stop() {
  if [ -d "$state/prefix" ]; then
    WINEPREFIX="$state/prefix" wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
  if xvfb_alive; then kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$state/xvfb.pid" "$state/display"
}

case "$cmd" in
  start)
    # Tests start in parallel: one of them sets the session up, the others wait for it.
    exec 9>"$state/.lock"
    flock 9
    start
    ;;
  scale)
    dpi=${3:?usage: session.sh scale STATE_DIR DPI}
    exec 9>"$state/.lock"
    flock 9
    scale "$dpi"
    ;;
  stop) stop ;;
  env) session_env ;;
  *) echo "usage: session.sh start|stop|env STATE_DIR | scale STATE_DIR DPI" >&2; exit 2 ;;
esac
