"""Drops files on an X window the way a desktop file manager does: XDND with text/uri-list.

Wine takes such a drop on a window with WS_EX_ACCEPTFILES and delivers WM_DROPFILES. It asks for
the data right after XdndEnter, before it answers XdndPosition, so the source keeps serving
selection requests during the whole exchange.

Usage as a command: xdnd.py WINDOW_ID PATH [PATH...]   (DISPLAY from the environment)
"""

import sys
import time
import urllib.parse

from Xlib import X, display, protocol

XDND_VERSION = 5


def uri_list(paths):
    """text/uri-list for the paths: file:// URIs, every byte outside the unreserved set
    percent-encoded (a bare '%1.' would otherwise arrive mangled), CRLF after each."""
    lines = []
    for path in paths:
        raw = path if isinstance(path, bytes) else path.encode("utf-8", "surrogateescape")
        lines.append("file://" + urllib.parse.quote(raw, safe="/") + "\r\n")
    return "".join(lines).encode("ascii")


class DropError(Exception):
    pass


class DropSource:
    """One connection to the display and one hidden window that owns the XDND selection."""

    def __init__(self, display_name=None):
        self.dpy = display.Display(display_name)
        self.root = self.dpy.screen().root
        self.window = self.root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.atoms = {
            name: self.dpy.intern_atom(name)
            for name in (
                "XdndAware",
                "XdndSelection",
                "XdndEnter",
                "XdndPosition",
                "XdndStatus",
                "XdndDrop",
                "XdndFinished",
                "XdndLeave",
                "XdndActionCopy",
                "XdndTypeList",
                "text/uri-list",
            )
        }

    def close(self):
        self.window.destroy()
        self.dpy.close()

    def _send(self, target, name, data):
        event = protocol.event.ClientMessage(
            window=target, client_type=self.atoms[name], data=(32, data)
        )
        target.send_event(event, event_mask=0)
        self.dpy.flush()

    def _answer_selection(self, request, payload):
        """Hands the URI list to Wine when it asks for it."""
        prop = request.property or request.target
        if request.target == self.atoms["text/uri-list"]:
            request.requestor.change_property(prop, request.target, 8, payload)
        else:
            prop = X.NONE
        notify = protocol.event.SelectionNotify(
            time=request.time,
            requestor=request.requestor,
            selection=request.selection,
            target=request.target,
            property=prop,
        )
        request.requestor.send_event(notify, event_mask=0)
        self.dpy.flush()

    def drop(self, target_id, paths, timeout=10.0, at=None):
        """Drops the paths (in this order) on the window target_id, at the screen point at or else
        at the window's centre; returns when the target has confirmed the drop (XdndFinished)."""
        target = self.dpy.create_resource_object("window", target_id)
        payload = uri_list(paths)
        uri_type = self.atoms["text/uri-list"]
        if at:
            x, y = at
        else:
            geometry = target.get_geometry()
            origin = target.translate_coords(self.root, 0, 0)
            x = -origin.x + geometry.width // 2
            y = -origin.y + geometry.height // 2

        self.window.set_selection_owner(self.atoms["XdndSelection"], X.CurrentTime)
        self.dpy.flush()
        me = self.window.id
        self._send(target, "XdndEnter", [me, XDND_VERSION << 24, uri_type, 0, 0])
        self._send(
            target, "XdndPosition", [me, 0, (x << 16) | y, X.CurrentTime, self.atoms["XdndActionCopy"]]
        )
        deadline = time.monotonic() + timeout
        dropped = False
        while time.monotonic() < deadline:
            if not self.dpy.pending_events():
                time.sleep(0.002)
                continue
            event = self.dpy.next_event()
            if event.type == X.SelectionRequest:
                self._answer_selection(event, payload)
            elif event.type == X.ClientMessage and event.client_type == self.atoms["XdndStatus"]:
                accepted = event.data[1][1] & 1
                if not accepted:
                    self._send(target, "XdndLeave", [me, 0, 0, 0, 0])
                    raise DropError("the target refused the drop (XdndStatus without accept)")
                if not dropped:
                    self._send(target, "XdndDrop", [me, 0, X.CurrentTime, 0, 0])
                    dropped = True
            elif event.type == X.ClientMessage and event.client_type == self.atoms["XdndFinished"]:
                return
        raise DropError(
            "no XdndFinished within %.0f s (%s)" % (timeout, "dropped" if dropped else "no status")
        )


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    source = DropSource()
    try:
        source.drop(int(argv[1], 0), argv[2:])
    finally:
        source.close()


if __name__ == "__main__":
    main(sys.argv)
