#!/usr/bin/env bash
# Builds HashDrop.exe and starts it under Wine.
#  - With an X display ($DISPLAY set): the program opens there; drop files on it from your file
#    manager. Its Wine prefix lives in build/windows/run/prefix, not in your own ~/.wine.
#  - Without one: it runs in a private virtual display (build/windows/run), a sample file is
#    dropped on the window, a screenshot is saved, the field's text and the screenshot's path are
#    printed, and the program and the display are stopped again. A window manager (openbox) runs
#    on that display so that the screenshot shows the title bar as a desktop would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows --target HashDrop hashdrop_e2e_probe
exe=$PWD/build/windows/shell/HashDrop.exe
state=$PWD/build/windows/run

if [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  exec wine "$exe"
fi

exec /usr/bin/python3 - "$exe" "$PWD/build/windows/tests/e2e/probe.exe" "$state" <<'EOF'
import os, subprocess, sys
sys.path.insert(0, os.path.join(os.getcwd(), "tests", "e2e"))
from harness import Probe, Program, Session, poll

exe, probe_exe, state = sys.argv[1:4]
session = Session(state)
probe = program = None
wm = subprocess.Popen(["openbox", "--sm-disable"], env=session.env, stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    poll(lambda: subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=session.env,
                                capture_output=True, text=True).stdout.count("window id"),
         10, "the window manager on the virtual display")
    probe = Probe(session, probe_exe)
    program = Program(session, probe, exe)
    sample = os.path.join(state, "sample.txt")
    with open(sample, "w") as f:
        f.write("A sample file for HashDrop.\n")
    outcome = program.drop_and_settle(sample)
    shot = session.screenshot(os.path.join(state, "screenshot.png"))
    print("dropped:    %s" % sample)
    print("field:      %s" % outcome.field)
    for box in outcome.boxes:
        print("box:        %s: %s" % (box["title"], box["text"]))
    print("screenshot: %s" % shot)
    program.close_request()
    if not program.wait_exit(15):
        print("the program did not end after a close request", file=sys.stderr)
        sys.exit(1)
finally:
    if program:
        program.kill()
    if probe:
        probe.close()
    wm.terminate()
    wm.wait(timeout=10)
    session.close()
    session.stop()
EOF
