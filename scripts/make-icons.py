#!/usr/bin/env python3
"""Draws the programs' 64 x 64 icons: efdflip/efdflip.png, a smooth contour as
elliptic Fourier descriptors describe it, and stepflip/stepflip.png, a contour
made of chain-code steps, each with an arrow turning counter-clockwise. Each
PNG also goes into a Windows icon beside it (NAME.ico, which may hold a PNG
as it is). Run once when the design changes; the files are kept in the
repository."""
import math
import pathlib
import struct
import zlib

SIZE = 64


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def polyline_coverage(px, py, points, width):
    d = min(segment_distance(px, py, *a, *b) for a, b in zip(points, points[1:]))
    return max(0.0, min(1.0, width / 2 - d + 0.5))


def triangle_coverage(px, py, corners):
    # Signed distance to the inside of a counter-clockwise (on screen) triangle.
    inside = math.inf
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        nx, ny = by - ay, ax - bx
        norm = math.hypot(nx, ny)
        inside = min(inside, -((px - ax) * nx + (py - ay) * ny) / norm)
    return max(0.0, min(1.0, inside + 0.5))


def tile_coverage(px, py, radius=11, margin=2):
    qx = max(abs(px - SIZE / 2) - (SIZE / 2 - margin - radius), 0)
    qy = max(abs(py - SIZE / 2) - (SIZE / 2 - margin - radius), 0)
    return max(0.0, min(1.0, radius - math.hypot(qx, qy) + 0.5))


def blend(under, over, alpha):
    return tuple(u + (o - u) * alpha for u, o in zip(under, over))


def smooth_outline():
    points = []
    for i in range(181):
        t = 2 * math.pi * i / 180
        r = 21 + 3.0 * math.cos(3 * t) + 2.0 * math.sin(2 * t)
        points.append((32 + r * math.cos(t), 32 - r * math.sin(t) * 0.92))
    return points


def stepped_outline():
    # A closed chain of 8-direction steps, centred, 0 = east, counted
    # counter-clockwise.
    quarter = [0, 0, 7, 0, 7, 6, 7, 6, 6]
    codes = [(code - 2 * turn) % 8 for turn in range(4) for code in quarter]
    steps = {0: (1, 0), 1: (1, -1), 2: (0, -1), 3: (-1, -1), 4: (-1, 0), 5: (-1, 1), 6: (0, 1), 7: (1, 1)}
    x, y = 0.0, 0.0
    points = [(x, y)]
    for code in codes:
        dx, dy = steps[code]
        x, y = x + 4 * dx, y + 4 * dy
        points.append((x, y))
    middle_x = (min(x for x, _ in points) + max(x for x, _ in points)) / 2
    middle_y = (min(y for _, y in points) + max(y for _, y in points)) / 2
    points = [(x - middle_x + 32, y - middle_y + 32) for x, y in points]
    return points


def arrow():
    # An arc from 40 to 300 degrees, counter-clockwise as the eye sees it.
    radius, start, end = 10.0, math.radians(40), math.radians(290)
    arc = [(32 + radius * math.cos(a), 32 - radius * math.sin(a))
           for a in (start + (end - start) * i / 60 for i in range(61))]
    ex, ey = arc[-1]
    tx, ty = -math.sin(end), -math.cos(end)  # direction of travel on screen
    nx, ny = ty, -tx
    head = [(ex + 7 * tx, ey + 7 * ty), (ex - 5.5 * nx, ey - 5.5 * ny), (ex + 5.5 * nx, ey + 5.5 * ny)]
    return arc, head


def draw(path, tile, tile_edge, outline, arrow_colour, contour, width):
    arc, head = arrow()
    rows = []
    for y in range(SIZE):
        row = bytearray([0])
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            alpha = tile_coverage(px, py)
            colour = blend(tile_edge, tile, tile_coverage(px, py, radius=10, margin=3))
            colour = blend(colour, outline, polyline_coverage(px, py, contour, width))
            colour = blend(colour, arrow_colour, max(polyline_coverage(px, py, arc, 3.0), triangle_coverage(px, py, head)))
            row += bytes(round(c) for c in colour) + bytes([round(255 * alpha)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)
    write_icon(path.with_suffix(".ico"), png)


def write_icon(path, png):
    # ICONDIR, one ICONDIRENTRY (64 x 64, 32 bits), then the PNG itself.
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(png), 6 + 16)
    path.write_bytes(struct.pack("<HHH", 0, 1, 1) + entry + png)


if __name__ == "__main__":
    top = pathlib.Path(__file__).resolve().parent.parent
    draw(top / "efdflip" / "efdflip.png",
         (232, 240, 251), (150, 170, 205), (31, 95, 191), (224, 108, 0), smooth_outline(), 3.5)
    draw(top / "stepflip" / "stepflip.png",
         (234, 246, 232), (150, 190, 150), (46, 125, 50), (192, 57, 43), stepped_outline(), 3.0)
