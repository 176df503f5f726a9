#!/usr/bin/env python3
"""Draws the plugin's icons into ../Resources: a blue rounded square with a white ring and an amber dot.

Run again after changing the mark; the PNGs are committed, so the build never needs this script."""
import os
import struct
import zlib

BACKGROUND = (43, 89, 195)
RING = (255, 255, 255)
DOT = (255, 197, 61)
SAMPLES = 4  # per axis, for smooth edges


def covered(x, y, size):
    """Colour of the point (x, y) in a size x size icon, or None outside the rounded square."""
    corner = size * 0.2
    cx = min(max(x, corner), size - corner)
    cy = min(max(y, corner), size - corner)
    if (x - cx) ** 2 + (y - cy) ** 2 > corner ** 2:
        return None
    centre, radius = size / 2.0, size * 0.28
    dot_x, dot_y, dot_r = centre + radius * 0.72, centre - radius * 0.72, max(size * 0.11, 1.5)
    if (x - dot_x) ** 2 + (y - dot_y) ** 2 <= dot_r ** 2:
        return DOT
    ring_half = max(size * 0.06, 1.0)
    distance = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
    return RING if abs(distance - radius) <= ring_half else BACKGROUND


def pixel(px, py, size):
    total, colour = 0, [0, 0, 0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            c = covered(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES, size)
            if c is not None:
                total += 1
                colour = [a + b for a, b in zip(colour, c)]
    if total == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(v / total)) for v in colour) + (int(round(255 * total / SAMPLES ** 2)),)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, size):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y, size)) for x in range(size)) for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Resources")
    for name, size in (("Icon128.png", 128), ("ToolbarIcon40.png", 40), ("ToolbarIcon20.png", 20)):
        write_png(os.path.join(resources, name), size)
