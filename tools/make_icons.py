#!/usr/bin/python3
"""Draws the program's two alarm-clock icons and writes them as C++ byte arrays.

Writes schedule/window_description/icons.cpp. With --ico-dir DIR it also writes
DIR/window.ico and DIR/tray.ico, for the resource build that needs files.

The pictures are computed from circles and strokes, sampled 4x4 per pixel so the
edges are smooth; the output only changes when this script does.
"""
import argparse
import math
import struct
from pathlib import Path

SIZE = 32
SUB = 4  # samples per pixel along each axis
ROOT = Path(__file__).resolve().parent.parent
CPP_PATH = ROOT / "schedule" / "window_description" / "icons.cpp"

CX, CY = 16.0, 18.0  # centre of the clock face


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def stroke(x0, y0, x1, y1, width):
    """A line with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    half2 = (width / 2) ** 2

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= half2

    return inside


def hand(hours, length, width):
    """A stroke from the centre towards a position on the dial, 0-12."""
    a = hours / 12 * 2 * math.pi
    return stroke(CX, CY, CX + length * math.sin(a), CY - length * math.cos(a), width)


def flat(rgb):
    return lambda x, y: rgb


def shaded(light, dark, cx, cy, r):
    """Lit from the upper left, so round parts read as round at this size."""

    def colour(x, y):
        t = max(0.0, min(1.0, ((x - cx) + (y - cy)) / (2.4 * r) + 0.5))
        return tuple(a + (b - a) * t for a, b in zip(light, dark))

    return colour


def clock_layers(case_light, case_dark, outline, accent):
    """The layers of the picture, topmost first."""
    ink = (40, 40, 48)
    face = shaded((255, 255, 255), (214, 216, 224), CX, CY, 8.3)
    layers = [
        (disc(CX, CY, 1.3), flat(accent)),
        (hand(0, 6.6, 1.4), flat(ink)),  # ten o'clock: the hands read as hands, not a V
        (hand(10, 4.4, 2.0), flat(ink)),
    ]
    for h in (0, 3, 6, 9):
        a = h / 12 * 2 * math.pi
        s, c = math.sin(a), math.cos(a)
        layers.append((stroke(CX + 6.2 * s, CY - 6.2 * c, CX + 7.4 * s, CY - 7.4 * c, 1.3),
                       flat((110, 110, 120))))
    layers += [
        (disc(CX, CY, 8.3), face),
        (disc(CX, CY, 10.6), shaded(case_light, case_dark, CX, CY, 10.6)),
        (disc(CX, CY, 11.6), flat(outline)),
    ]
    # Bells, the hammer between them and the feet sit behind the case.
    for bx in (7.0, 25.0):
        layers.append((disc(bx, 7.4, 4.3), shaded(case_light, case_dark, bx, 7.4, 4.3)))
    for bx in (7.0, 25.0):
        layers.append((disc(bx, 7.4, 5.3), flat(outline)))
    layers += [
        (disc(CX, 3.0, 1.8), flat(outline)),
        (stroke(CX, 3.0, CX, 8.0, 1.8), flat(outline)),
        (stroke(10.5, 27.0, 7.4, 30.2, 2.6), flat(outline)),
        (stroke(21.5, 27.0, 24.6, 30.2, 2.6), flat(outline)),
    ]
    return layers


def render(layers):
    """Rows top-down of (r, g, b, a) floats, colour not premultiplied, a in 0..1."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc, hits = [0.0, 0.0, 0.0], 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x, y = px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB
                    for inside, colour in layers:
                        if inside(x, y):
                            for i, v in enumerate(colour(x, y)):
                                acc[i] += v
                            hits += 1
                            break
            if hits:
                row.append((acc[0] / hits, acc[1] / hits, acc[2] / hits, hits / SUB ** 2))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        rows.append(row)
    return rows


def and_mask(transparent_rows):
    """1 bit per pixel, bottom-up, rows padded to 4 bytes; set bits are transparent."""
    out = bytearray()
    for row in reversed(transparent_rows):
        bits = 0
        for i, clear in enumerate(row):
            if clear:
                bits |= 1 << (31 - i)
        out += struct.pack(">I", bits)
    return bytes(out)


def ico(bit_count, palette, pixels, mask):
    """One 32x32 image in an icon file."""
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, bit_count, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + palette + pixels + mask
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, bit_count, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def median_cut(counts, n):
    """Up to n colours that stand for the weighted colours in counts."""
    boxes = [list(counts.items())]
    while len(boxes) < n:
        best, best_span = None, 0
        for i, box in enumerate(boxes):
            if len(box) < 2:
                continue
            for ch in range(3):
                vals = [c[ch] for c, _ in box]
                if max(vals) - min(vals) > best_span:
                    best, best_span = (i, ch), max(vals) - min(vals)
        if best is None:
            break
        i, ch = best
        box = sorted(boxes.pop(i), key=lambda item: (item[0][ch], item[0]))
        total, run, cut = sum(w for _, w in box), 0, 1
        for j, (_, w) in enumerate(box[:-1]):
            run += w
            cut = j + 1
            if run * 2 >= total:
                break
        boxes += [box[:cut], box[cut:]]
    result = []
    for box in boxes:
        total = sum(w for _, w in box)
        result.append(tuple(round(sum(c[ch] * w for c, w in box) / total) for ch in range(3)))
    return result


def ico_8bit(rows):
    """Opaque where at least half covered; palette entry 0 is black, for the clear pixels."""
    opaque = [[a >= 0.5 for *_, a in row] for row in rows]
    colours = [[tuple(min(255, round(v)) for v in px[:3]) for px in row] for row in rows]
    counts = {}
    for row, keep in zip(colours, opaque):
        for c, k in zip(row, keep):
            if k:
                counts[c] = counts.get(c, 0) + 1
    palette = [(0, 0, 0)] + median_cut(counts, 255)
    nearest = {c: 1 + min(range(len(palette) - 1),
                          key=lambda i: sum((a - b) ** 2 for a, b in zip(c, palette[i + 1])))
               for c in counts}
    pixels = bytearray()
    for row, keep in zip(reversed(colours), reversed(opaque)):
        pixels += bytes(nearest[c] if k else 0 for c, k in zip(row, keep))
    pal = bytearray()
    for r, g, b in palette + [(0, 0, 0)] * (256 - len(palette)):
        pal += bytes((b, g, r, 0))
    mask = and_mask([[not k for k in row] for row in opaque])
    return ico(8, bytes(pal), bytes(pixels), mask)


def ico_32bit(rows):
    """Straight (not premultiplied) alpha; the mask marks exactly the pixels with alpha 0."""
    pixels = bytearray()
    clear = []
    for row in rows:
        clear.append([round(a * 255) == 0 for *_, a in row])
    for row in reversed(rows):
        for r, g, b, a in row:
            alpha = round(a * 255)
            if alpha == 0:
                pixels += bytes(4)
            else:
                pixels += bytes((min(255, round(b)), min(255, round(g)), min(255, round(r)),
                                 alpha))
    return ico(32, b"", bytes(pixels), and_mask(clear))


def cpp_array(name, data):
    lines = [f"constexpr std::uint8_t {name}[{len(data)}] = {{"]
    for i in range(0, len(data), 16):
        lines.append("    " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",")
    lines.append("};")
    return "\n".join(lines)


def cpp_source(window, tray):
    return f"""\
// Generated by tools/make_icons.py; do not edit by hand. Change the script and rerun it.
#include "schedule/window_description/icons.h"

namespace pellowin {{
namespace {{

{cpp_array("kWindowIcon", window)}

{cpp_array("kTrayIcon", tray)}

}}  // namespace

std::span<const std::uint8_t> WindowIconIco() {{
  return kWindowIcon;
}}

std::span<const std::uint8_t> TrayIconIco() {{
  return kTrayIcon;
}}

}}  // namespace pellowin
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ico-dir", type=Path, help="also write window.ico and tray.ico here")
    parser.add_argument("--ico-only", action="store_true",
                        help="write only the .ico files, not the C++ source (for builds)")
    args = parser.parse_args()

    # Red for the window; amber for the notification area, with an outline light enough
    # that the feet and bells still show on a dark taskbar.
    window = ico_8bit(render(clock_layers((236, 80, 70), (150, 20, 24), (70, 14, 18),
                                          (200, 30, 30))))
    tray = ico_32bit(render(clock_layers((255, 214, 110), (200, 120, 20), (122, 70, 8),
                                         (200, 60, 20))))
    assert len(window) == 2238 and len(tray) == 4286

    if not args.ico_only:
        CPP_PATH.write_text(cpp_source(window, tray))
    if args.ico_dir:
        args.ico_dir.mkdir(parents=True, exist_ok=True)
        (args.ico_dir / "window.ico").write_bytes(window)
        (args.ico_dir / "tray.ico").write_bytes(tray)


if __name__ == "__main__":
    main()
