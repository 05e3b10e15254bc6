#!/usr/bin/python3
"""Small X11 and screenshot probes for the end-to-end scripts; standard library only.

  xprobe.py tray-owner                 window owning _NET_SYSTEM_TRAY_S0, 0 if none
  xprobe.py clipboard                  the CLIPBOARD selection's text; exit 1 if none
  xprobe.py pointer-free               1 if no client holds the pointer grabbed, else 0
  xprobe.py clients PID                managed windows of PID: "ID<TAB>title" per line
  xprobe.py tray-icons PID             windows of PID inside trayer's panel: "ID X Y W H"
  xprobe.py ink PPM X Y W H R G B      pixels of text in (R,G,B) over the rectangle's background
  xprobe.py dark PPM X Y W H LIMIT     pixels with every channel below LIMIT
  xprobe.py edge-row PPM X Y W H       most pixels of one row that stand out from the background
  xprobe.py shapes PPM X Y W H         distinct images among the rectangle's runs of inked columns
  xprobe.py changed PPM PPM2 X Y W H   pixels of the rectangle that differ between two shots
"""
import ctypes
import ctypes.util
import re
import subprocess
import sys
import time
from collections import Counter


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, check=False).stdout


def tray_owner():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XGetSelectionOwner.restype = ctypes.c_ulong
    lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = lib.XOpenDisplay(None)
    if not display:
        return 0
    owner = lib.XGetSelectionOwner(display, lib.XInternAtom(display, b"_NET_SYSTEM_TRAY_S0", 0))
    lib.XCloseDisplay(display)
    return owner


def pointer_free():
    """Whether a grab of our own succeeds; it is let go at once."""
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    vp, ul, c_int, c_uint = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
    lib.XOpenDisplay.restype = vp
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ul
    lib.XDefaultRootWindow.argtypes = [vp]
    lib.XGrabPointer.restype = c_int
    lib.XGrabPointer.argtypes = [vp, ul, c_int, c_uint, c_int, c_int, ul, ul, ul]
    lib.XUngrabPointer.argtypes = [vp, ul]
    lib.XSync.argtypes = [vp, c_int]
    lib.XCloseDisplay.argtypes = [vp]
    display = lib.XOpenDisplay(None)
    if not display:
        return False
    try:
        grab_mode_async, current_time = 1, 0
        status = lib.XGrabPointer(display, lib.XDefaultRootWindow(display), 0, 0,
                                  grab_mode_async, grab_mode_async, 0, 0, current_time)
        if status == 0:  # GrabSuccess; AlreadyGrabbed is 1, GrabFrozen 4
            lib.XUngrabPointer(display, current_time)
            lib.XSync(display, 0)
        return status == 0
    finally:
        lib.XCloseDisplay(display)


class XSelectionEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("requestor", ctypes.c_ulong),
                ("selection", ctypes.c_ulong), ("target", ctypes.c_ulong),
                ("property", ctypes.c_ulong), ("time", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xselection", XSelectionEvent), ("pad", ctypes.c_long * 24)]


def clipboard(timeout=3.0):
    """Asks the CLIPBOARD owner for UTF8_STRING, as a pasting program would."""
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    vp, ul, c_int = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int
    lib.XOpenDisplay.restype = vp
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ul
    lib.XDefaultRootWindow.argtypes = [vp]
    lib.XCreateSimpleWindow.restype = ul
    lib.XCreateSimpleWindow.argtypes = [vp, ul, c_int, c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ul, ul]
    lib.XInternAtom.restype = ul
    lib.XInternAtom.argtypes = [vp, ctypes.c_char_p, c_int]
    lib.XConvertSelection.argtypes = [vp, ul, ul, ul, ul, ul]
    lib.XFlush.argtypes = [vp]
    lib.XCheckTypedWindowEvent.argtypes = [vp, ul, c_int, ctypes.POINTER(XEvent)]
    lib.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, c_int, ul,
                                       ctypes.POINTER(ul), ctypes.POINTER(c_int),
                                       ctypes.POINTER(ul), ctypes.POINTER(ul),
                                       ctypes.POINTER(ctypes.c_void_p)]
    lib.XFree.argtypes = [vp]
    lib.XCloseDisplay.argtypes = [vp]
    display = lib.XOpenDisplay(None)
    if not display:
        return None
    try:
        window = lib.XCreateSimpleWindow(display, lib.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
        prop = lib.XInternAtom(display, b"PELLOWIN_PROBE", 0)
        lib.XConvertSelection(display, lib.XInternAtom(display, b"CLIPBOARD", 0),
                              lib.XInternAtom(display, b"UTF8_STRING", 0), prop, window, 0)
        lib.XFlush(display)
        event = XEvent()
        end = time.monotonic() + timeout
        while not lib.XCheckTypedWindowEvent(display, window, 31, ctypes.byref(event)):  # SelectionNotify
            if time.monotonic() > end:
                return None
            time.sleep(0.02)
        if event.xselection.property == 0:  # the owner refused, or there is none
            return None
        kind, fmt, n, after, data = ul(), c_int(), ul(), ul(), ctypes.c_void_p()
        lib.XGetWindowProperty(display, window, prop, 0, 1 << 20, 1, 0, ctypes.byref(kind),
                               ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
                               ctypes.byref(data))
        if not data.value:
            return None
        text = ctypes.string_at(data.value, n.value).decode("utf-8", "replace")
        lib.XFree(data)
        return text
    finally:
        lib.XCloseDisplay(display)


def pid_of(window):
    m = re.search(r"= (\d+)", run("xprop", "-id", window, "-notype", "_NET_WM_PID"))
    return int(m.group(1)) if m else None


def title_of(window):
    out = run("xprop", "-id", window, "-notype", "_NET_WM_NAME")
    m = re.search(r'= "(.*)"$', out.strip())
    return m.group(1) if m else ""


def clients(pid):
    out = run("xprop", "-root", "-notype", "_NET_CLIENT_LIST")
    for window in re.findall(r"0x[0-9a-f]+", out):
        if pid_of(window) == pid:
            print(f"{window}\t{title_of(window)}")


# One line of `xwininfo -root -tree`: indent, id, name, class, size and absolute position.
TREE_LINE = re.compile(r'^(\s*)(0x[0-9a-f]+) (.*?)  (\d+)x(\d+)\+-?\d+\+-?\d+  \+(-?\d+)\+(-?\d+)$')


def tray_icons(pid):
    panel_indent = None
    for line in run("xwininfo", "-root", "-tree").splitlines():
        m = TREE_LINE.match(line)
        if not m:
            continue
        indent, window, names, w, h, x, y = m.groups()
        if panel_indent is not None and len(indent) <= panel_indent:
            panel_indent = None
        if panel_indent is None:
            if '("panel" "trayer")' in names:
                panel_indent = len(indent)
            continue
        if pid_of(window) == pid:
            print(window, x, y, w, h)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    # Exactly one whitespace byte ends the header: the pixels may start with a "space".
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    if not m:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    return int(m.group(1)), data[m.end():]


def pixels(path, x, y, w, h):
    """The rectangle's pixels as rows of (r, g, b)."""
    width, body = read_ppm(path)
    rows = []
    for row in range(y, y + h):
        start = (row * width + x) * 3
        line = body[start:start + w * 3]
        rows.append([tuple(line[i:i + 3]) for i in range(0, len(line), 3)])
    return rows


def most_common(rows):
    return Counter(p for row in rows for p in row).most_common(1)[0][0]


def ink(rows, target, tolerance=28):
    """Pixels that are at least half target laid over the background, as anti-aliased text is."""
    bg = most_common(rows)
    d = [t - b for t, b in zip(target, bg)]
    norm = sum(c * c for c in d)
    count = 0
    for row in rows:
        for p in row:
            alpha = sum((c - b) * e for c, b, e in zip(p, bg, d)) / norm
            if alpha >= 0.5 and all(abs(c - (b + alpha * e)) <= tolerance
                                    for c, b, e in zip(p, bg, d)):
                count += 1
    return count


def edge_row(rows, threshold=24):
    """The most pixels in one row that differ from the background: a frame line fills a row."""
    bg = most_common(rows)
    return max(sum(1 for p in row if max(abs(c - b) for c, b in zip(p, bg)) > threshold)
               for row in rows)


def shapes(rows, threshold=24):
    """Distinct images among the runs of columns that stand out from the background. A font draws
    every character it lacks as the same box, so a line of those has one shape."""
    bg = most_common(rows)
    runs, run = set(), []
    for column in zip(*rows):
        if any(max(abs(c - b) for c, b in zip(p, bg)) > threshold for p in column):
            run.append(column)
        elif run:
            runs.add(tuple(run))
            run = []
    if run:
        runs.add(tuple(run))
    return len(runs)


def main(argv):
    cmd = argv[1] if len(argv) > 1 else ""
    if cmd == "tray-owner":
        print(hex(tray_owner()))
    elif cmd == "pointer-free":
        print(1 if pointer_free() else 0)
    elif cmd == "clipboard":
        text = clipboard()
        if text is None:
            sys.exit(1)
        print(text)
    elif cmd == "clients":
        clients(int(argv[2]))
    elif cmd == "tray-icons":
        tray_icons(int(argv[2]))
    elif cmd in ("ink", "dark", "edge-row", "shapes"):
        rect = list(map(int, argv[3:7]))
        rows = pixels(argv[2], *rect)
        if cmd == "ink":
            print(ink(rows, tuple(map(int, argv[7:10]))))
        elif cmd == "dark":
            print(sum(1 for row in rows for p in row if max(p) < int(argv[7])))
        elif cmd == "edge-row":
            print(edge_row(rows))
        else:
            print(shapes(rows))
    elif cmd == "changed":
        rect = list(map(int, argv[4:8]))
        before, after = pixels(argv[2], *rect), pixels(argv[3], *rect)
        print(sum(1 for r1, r2 in zip(before, after) for p1, p2 in zip(r1, r2) if p1 != p2))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
