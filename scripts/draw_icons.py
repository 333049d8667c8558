#!/usr/bin/env python3
"""Draws the program's icon strips (res/icons16.png, res/icons32.png).

Every icon is a list of shapes on a 16-unit grid, sampled at pixel centres
without smoothing so that edges stay crisp against the transparent colour,
pure green RGB(0,255,0). Run from the repository root to redraw the strips.
"""
import math
import struct
import zlib

KEY = (0, 255, 0)
INK = (32, 32, 32)
WHITE = (255, 255, 255)
GREY = (128, 128, 128)
SILVER = (200, 200, 208)
BLUE = (40, 90, 200)
SKY = (120, 180, 240)
GREEN = (20, 160, 40)
RED = (210, 30, 30)
YELLOW = (250, 210, 40)
GOLD = (220, 170, 30)
TAN = (230, 190, 90)
DARKTAN = (190, 140, 50)


def rect(x0, y0, x1, y1, c):
    return lambda x, y: c if x0 <= x < x1 and y0 <= y < y1 else None


def disc(cx, cy, r, c):
    return lambda x, y: c if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else None


def ring(cx, cy, r0, r1, c, gap=None):
    def f(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r0 <= d <= r1:
            return None
        if gap:
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            if gap[0] <= a <= gap[1]:
                return None
        return c
    return f


def poly(points, c):
    def f(x, y):
        inside = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return c if inside else None
    return f


def line(x0, y0, x1, y1, w, c):
    def f(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return c if math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= w / 2 else None
    return f


def framed(x0, y0, x1, y1, fill, edge=INK):
    return [rect(x0, y0, x1, y1, edge), rect(x0 + 1, y0 + 1, x1 - 1, y1 - 1, fill)]


def arrow(direction, c):
    # A right-pointing arrow, turned to the direction given in quarter turns.
    pts = [(2, 6), (8, 6), (8, 2), (14, 8), (8, 14), (8, 10), (2, 10)]
    turn = {"right": 0, "down": 1, "left": 2, "up": 3}[direction]
    for _ in range(turn):
        pts = [(16 - y, x) for x, y in pts]
    return [poly(pts, INK), poly(shrink(pts), c)]


def shrink(pts):
    cx = sum(p[0] for p in pts) / len(pts)
    cy = sum(p[1] for p in pts) / len(pts)
    return [(cx + (x - cx) * 0.8, cy + (y - cy) * 0.8) for x, y in pts]


def folder(open_=False):
    shapes = [rect(1, 3, 7, 5, DARKTAN)] + framed(1, 4, 15, 14, TAN)
    if open_:
        shapes += [poly([(3, 8), (16, 8), (13, 14), (0, 14)], INK), poly([(4, 9), (14.5, 9), (12.3, 13), (1.5, 13)], YELLOW)]
    return shapes


def magnifier(cx, cy, r):
    return [line(cx + r * 0.6, cy + r * 0.6, cx + r * 1.7, cy + r * 1.7, r * 0.7, INK),
            disc(cx, cy, r, INK), disc(cx, cy, r * 0.7, SKY)]


def computer(dx=0, dy=0, k=1.0):
    def p(v, o):
        return o + v * k
    return (framed(p(2, dx), p(1, dy), p(14, dx), p(10, dy), SKY)
            + [rect(p(6, dx), p(10, dy), p(10, dx), p(12, dy), GREY), rect(p(3, dx), p(12, dy), p(13, dx), p(14, dy), SILVER)])


def window(x0, y0, x1, y1):
    return framed(x0, y0, x1, y1, WHITE) + [rect(x0 + 1, y0 + 1, x1 - 1, y0 + 3, BLUE)]


def globe(cx=8, cy=8, r=7):
    return [disc(cx, cy, r, INK), disc(cx, cy, r - 1, SKY),
            poly([(cx - 4, cy - 4), (cx, cy - 5), (cx + 1, cy - 1), (cx - 2, cy + 1), (cx - 4, cy)], GREEN),
            poly([(cx + 1, cy + 2), (cx + 5, cy), (cx + 4, cy + 4), (cx + 1, cy + 5)], GREEN)]


def page(lines_from=5):
    shapes = [poly([(3, 1), (10, 1), (13, 4), (13, 15), (3, 15)], INK), poly([(4, 2), (9.5, 2), (12, 4.5), (12, 14), (4, 14)], WHITE),
              poly([(9.5, 1.5), (13, 5), (9.5, 5)], GREY)]
    return shapes + [rect(5, y, 11, y + 1, GREY) for y in range(lines_from + 2, 13, 2)]


ICONS = [
    # refresh arrows
    [ring(8, 8, 4, 6.5, BLUE, gap=(300, 360)), poly([(11, 1), (15, 6), (9.5, 6.5)], BLUE)],
    # plus box, minus box
    framed(2, 2, 14, 14, WHITE, GREY) + [rect(4, 7, 12, 9, INK), rect(7, 4, 9, 12, INK)],
    framed(2, 2, 14, 14, WHITE, GREY) + [rect(4, 7, 12, 9, INK)],
    arrow("down", GREEN),
    # the torrent mark: a blue wave
    [line(1 + i * 0.5, 8 + 3.5 * math.sin(i * 0.5 * 0.9), 1.5 + i * 0.5, 8 + 3.5 * math.sin((i + 1) * 0.5 * 0.9), 2.6, BLUE)
     for i in range(27)],
    # disc
    [disc(8, 8, 7, GREY), disc(8, 8, 6, SILVER), ring(8, 8, 3, 4.5, WHITE), disc(8, 8, 2, GREY), disc(8, 8, 1.2, KEY)],
    globe(),
    # web page
    framed(1, 2, 15, 14, WHITE) + [rect(2, 3, 14, 5, BLUE), rect(3, 7, 8, 12, SKY)] + [rect(9, y, 13, y + 1, GREY) for y in (7, 9, 11)],
    window(1, 2, 15, 14),
    computer(),
    folder() + magnifier(9, 8.5, 3),
    folder(),
    folder(open_=True),
    arrow("left", GREEN),
    magnifier(6.5, 6.5, 4.5),
    arrow("right", GREEN),
    window(5, 1, 15, 10) + window(1, 6, 11, 15),
    computer(2, 0, 0.75) + [rect(7.5, 10.5, 8.5, 15, INK), rect(2, 14, 14, 15, INK)],
    # picture
    framed(1, 2, 15, 14, SKY) + [disc(11, 6, 1.8, YELLOW), poly([(2, 13), (6, 6), (10, 13)], GREEN), poly([(7, 13), (11, 8), (14, 13)], GREEN)],
    computer(0, 0, 0.55) + computer(7, 7, 0.55) + [line(4.4, 8, 4.4, 11, 1, INK), line(4.4, 11, 7, 11, 1, INK)],
    # no-entry sign
    [disc(8, 8, 7, RED), rect(3.5, 6.5, 12.5, 9.5, WHITE)],
    # money sign
    [disc(8, 8, 7, INK), disc(8, 8, 6, GOLD), line(8, 3, 8, 13, 1.2, INK), line(10.5, 5, 6, 5, 1.5, INK),
     line(6, 5, 6, 8, 1.5, INK), line(6, 8, 10, 8, 1.5, INK), line(10, 8, 10, 11, 1.5, INK), line(10, 11, 5.5, 11, 1.5, INK)],
    page(),
    # globe with an arrow
    globe(7, 7, 6) + [poly([(8, 11), (12, 11), (12, 8.5), (15.8, 12.5), (12, 16), (12, 14), (8, 14)], RED)],
    # table with a pen
    framed(1, 2, 13, 14, WHITE) + [rect(1, 6, 13, 7, GREY), rect(1, 10, 13, 11, GREY), rect(5, 2, 6, 14, GREY), rect(9, 2, 10, 14, GREY),
                                   line(9, 13, 15, 5, 2.2, INK), line(9.6, 12.2, 14.4, 5.8, 1, YELLOW), poly([(8, 15), (8.5, 12.5), (10, 13.5)], INK)],
    # warning triangle
    [poly([(8, 0.5), (15.5, 14.5), (0.5, 14.5)], INK), poly([(8, 2.8), (13.8, 13.5), (2.2, 13.5)], YELLOW), rect(7, 5.5, 9, 10.5, INK), rect(7, 11.5, 9, 13, INK)],
    # up and down arrows
    [poly([(1, 7), (4.5, 1), (8, 7)], GREEN), rect(3.5, 6, 5.5, 10, GREEN), poly([(8, 9), (11.5, 15), (15, 9)], RED), rect(10.5, 6, 12.5, 10, RED)],
]


def render(shapes, size):
    s = size / 16
    pixels = []
    for py in range(size):
        for px in range(size):
            x, y, c = (px + 0.5) / s, (py + 0.5) / s, KEY
            for shape in shapes:
                c = shape(x, y) or c
            pixels.append(c)
    return pixels


def write_png(path, width, height, rows):
    raw = b"".join(b"\0" + bytes(v for c in row for v in c) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def strip(size, path):
    icons = [render(shapes, size) for shapes in ICONS]
    rows = [[icon[y * size + x] for icon in icons for x in range(size)] for y in range(size)]
    write_png(path, size * len(icons), size, rows)


if __name__ == "__main__":
    assert len(ICONS) == 27
    strip(16, "res/icons16.png")
    strip(32, "res/icons32.png")
