#!/usr/bin/env python3
"""Draws the programs' icons: efdflip's, a smooth contour as elliptic Fourier
descriptors describe it, and stepflip's, a contour made of chain-code steps,
each with an arrow turning counter-clockwise. The design is laid out on 64 x
64 units and drawn for each size a desktop asks for: NAME/NAME.png (64, the
window's icon on Linux), NAME/icons/NAME-SIZE.png for the other sizes of the
hicolor theme, NAME/icons/NAME.svg for any size, and NAME/NAME.ico for
Windows with 16, 20, 24, 32, 40, 48, 64 and 256 (20 and 40 are the small
icon at 125 % and 250 %; each image a PNG as it is, which every Windows
since Vista reads). contourflip gets an icon of its own, for Windows only:
contourflip/contourflip.ico, the smooth outline on a grey tile. Run once when the
design changes; the files are kept in the repository."""
import math
import pathlib
import struct
import zlib

SIZE = 64  # the units of the design
PNG_SIZES = [16, 24, 32, 48, 64, 128, 256]
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def coverage(inside, scale):
    # inside: the distance into the shape in units; half a pixel of blending.
    return max(0.0, min(1.0, inside * scale + 0.5))


def polyline_coverage(px, py, points, width, scale):
    # Never thinner than about a pixel, or small icons lose the line.
    width = max(width, 1.25 / scale)
    d = min(segment_distance(px, py, *a, *b) for a, b in zip(points, points[1:]))
    return coverage(width / 2 - d, scale)


def triangle_coverage(px, py, corners, scale):
    # Signed distance to the inside of a counter-clockwise (on screen) triangle.
    inside = math.inf
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        nx, ny = by - ay, ax - bx
        norm = math.hypot(nx, ny)
        inside = min(inside, -((px - ax) * nx + (py - ay) * ny) / norm)
    return coverage(inside, scale)


def tile_coverage(px, py, scale, radius=11, margin=2):
    qx = max(abs(px - SIZE / 2) - (SIZE / 2 - margin - radius), 0)
    qy = max(abs(py - SIZE / 2) - (SIZE / 2 - margin - radius), 0)
    return coverage(radius - math.hypot(qx, qy), scale)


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


def png_image(pixels, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", pixels, pixels, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    return png + chunk(b"IEND", b"")


def render(pixels, tile, tile_edge, outline, arrow_colour, contour, width):
    scale = pixels / SIZE
    arc, head = arrow()
    rows = []
    for y in range(pixels):
        row = bytearray([0])
        for x in range(pixels):
            px, py = (x + 0.5) / scale, (y + 0.5) / scale
            alpha = tile_coverage(px, py, scale)
            if alpha == 0:
                row += bytes(4)
                continue
            colour = blend(tile_edge, tile, tile_coverage(px, py, scale, radius=10, margin=3))
            colour = blend(colour, outline, polyline_coverage(px, py, contour, width, scale))
            colour = blend(colour, arrow_colour, max(polyline_coverage(px, py, arc, 3.0, scale),
                                                     triangle_coverage(px, py, head, scale)))
            row += bytes(round(c) for c in colour) + bytes([round(255 * alpha)])
        rows.append(bytes(row))
    return png_image(pixels, rows)


def svg(tile, tile_edge, outline, arrow_colour, contour, width):
    def colour(rgb):
        return "#%02x%02x%02x" % rgb

    def points(line):
        return " ".join("%.2f,%.2f" % point for point in line)

    arc, head = arrow()
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <rect x="2" y="2" width="60" height="60" rx="11" fill="{colour(tile_edge)}"/>
  <rect x="3" y="3" width="58" height="58" rx="10" fill="{colour(tile)}"/>
  <polyline points="{points(contour)}" fill="none" stroke="{colour(outline)}" stroke-width="{width}"
            stroke-linejoin="round"/>
  <polyline points="{points(arc)}" fill="none" stroke="{colour(arrow_colour)}" stroke-width="3"/>
  <polygon points="{points(head)}" fill="{colour(arrow_colour)}"/>
</svg>
"""


def write_icon(path, images):
    # ICONDIR, an ICONDIRENTRY per image (0 stands for 256), then the PNGs.
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for pixels, png in images:
        side = pixels % 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    path.write_bytes(struct.pack("<HHH", 0, 1, len(images)) + entries + data)


def draw_ico(folder, name, *design):
    write_icon(folder / f"{name}.ico", [(pixels, render(pixels, *design)) for pixels in ICON_SIZES])


def draw(folder, name, *design):
    pngs = {pixels: render(pixels, *design) for pixels in sorted(set(PNG_SIZES + ICON_SIZES))}
    (folder / "icons").mkdir(exist_ok=True)
    for pixels in PNG_SIZES:
        png = pngs[pixels]
        target = folder / f"{name}.png" if pixels == SIZE else folder / "icons" / f"{name}-{pixels}.png"
        target.write_bytes(png)
    (folder / "icons" / f"{name}.svg").write_text(svg(*design))
    write_icon(folder / f"{name}.ico", [(pixels, pngs[pixels]) for pixels in ICON_SIZES])


if __name__ == "__main__":
    top = pathlib.Path(__file__).resolve().parent.parent
    draw(top / "efdflip", "efdflip",
         (232, 240, 251), (150, 170, 205), (31, 95, 191), (224, 108, 0), smooth_outline(), 3.5)
    draw(top / "stepflip", "stepflip",
         (234, 246, 232), (150, 190, 150), (46, 125, 50), (192, 57, 43), stepped_outline(), 3.0)
    draw_ico(top / "contourflip", "contourflip",
             (238, 238, 242), (160, 160, 176), (70, 70, 90), (224, 108, 0), smooth_outline(), 3.5)
