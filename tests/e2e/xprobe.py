#!/usr/bin/python3
"""Small X11 and screenshot probes for desktop_test.sh; standard library only.

  xprobe.py tray-owner                 window owning _NET_SYSTEM_TRAY_S0, 0 if none
  xprobe.py clients PID                managed windows of PID: "ID<TAB>title" per line
  xprobe.py tray-icons PID             windows of PID inside trayer's panel: "ID X Y W H"
  xprobe.py ink PPM X Y W H R G B      pixels of text in (R,G,B) over the rectangle's background
  xprobe.py dark PPM X Y W H LIMIT     pixels with every channel below LIMIT
  xprobe.py edge-row PPM X Y W H       most pixels of one row that stand out from the background
  xprobe.py changed PPM PPM2 X Y W H   pixels of the rectangle that differ between two shots
"""
import ctypes
import ctypes.util
import re
import subprocess
import sys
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


def main(argv):
    cmd = argv[1] if len(argv) > 1 else ""
    if cmd == "tray-owner":
        print(hex(tray_owner()))
    elif cmd == "clients":
        clients(int(argv[2]))
    elif cmd == "tray-icons":
        tray_icons(int(argv[2]))
    elif cmd in ("ink", "dark", "edge-row"):
        rect = list(map(int, argv[3:7]))
        rows = pixels(argv[2], *rect)
        if cmd == "ink":
            print(ink(rows, tuple(map(int, argv[7:10]))))
        elif cmd == "dark":
            print(sum(1 for row in rows for p in row if max(p) < int(argv[7])))
        else:
            print(edge_row(rows))
    elif cmd == "changed":
        rect = list(map(int, argv[4:8]))
        before, after = pixels(argv[2], *rect), pixels(argv[3], *rect)
        print(sum(1 for r1, r2 in zip(before, after) for p1, p2 in zip(r1, r2) if p1 != p2))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
