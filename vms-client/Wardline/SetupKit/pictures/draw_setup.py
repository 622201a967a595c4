#!/usr/bin/env python3
"""Draws the setup programs' pictures (installer and uninstaller pages) with the
program's own small rasteriser (resources/images/draw.py) and writes them beside
this file under their resource ids: <id>.png. Run it from anywhere; needs only
the Python standard library."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "resources", "images"))
from draw import (GREY, GREY_L, WHITE, Canvas, app_mark, chevron, circle, png_bytes, polyline,  # noqa: E402
                  rrect, rrect_outline)

BAND = (0x2E, 0x30, 0x38)  # the pages' dark header band, under the caption buttons and the logo
CYAN = (0x4A, 0xCB, 0xD6)  # the setup pages' accent (Install button, progress bar)
PAGE_W, PAGE_H, BAND_H = 820, 570, 80


def write(name, canvas):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png_bytes(canvas))


def flat(c, x0, y0, x1, y1, rgb):
    # Axis-aligned rectangles on whole pixels: no supersampling needed (the
    # page backgrounds are 820 x 570).
    for y in range(y0, y1):
        for x in range(x0, x1):
            c.px[y * c.w + x] = [rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0, 1.0]
    return c


def page_background():
    c = Canvas(PAGE_W, PAGE_H)
    flat(c, 0, 0, PAGE_W, PAGE_H, WHITE)
    flat(c, 0, 0, PAGE_W, BAND_H, BAND)
    return flat(c, 0, BAND_H, PAGE_W, BAND_H + 3, CYAN)


# Letters on a 6 x 10 grid as strokes, for the logo's product name.
LETTERS = {
    "O": [[(1, 0), (5, 0), (6, 1), (6, 9), (5, 10), (1, 10), (0, 9), (0, 1), (1, 0)]],
    "M": [[(0, 10), (0, 0), (3, 6), (6, 0), (6, 10)]],
    "N": [[(0, 10), (0, 0), (6, 10), (6, 0)]],
    "E": [[(6, 0), (0, 0), (0, 10), (6, 10)], [(0, 5), (5, 5)]],
    "L": [[(0, 0), (0, 10), (6, 10)]],
}


def logo():
    # The product mark and its name in white, for the dark header band (78 x 16).
    c = Canvas(78, 16)
    c.fill(rrect(0, 0, 16, 16, 3), CYAN)
    c.fill(circle(8, 8, 4.75), WHITE).fill(circle(8, 8, 3), CYAN).fill(circle(8, 8, 1.5), WHITE)
    x = 22
    for ch in "OMNEL":
        for stroke in LETTERS[ch]:
            c.fill(polyline([(x + px * 1.0, 3 + py * 1.0) for px, py in stroke], 1.6), WHITE)
        x += 11
    return c


def caption_glyph(kind):
    # 28 x 20 caption buttons draw the glyph centred over their own colour.
    c = Canvas(12, 12)
    if kind == "close":
        c.fill(polyline([(1.5, 1.5), (10.5, 10.5)], 1.6), WHITE).fill(polyline([(10.5, 1.5), (1.5, 10.5)], 1.6), WHITE)
    else:
        c.fill(rrect(1, 8.2, 11, 9.8, 0.5), WHITE)
    return c


def close_dark():
    c = Canvas(16, 16)
    return c.fill(polyline([(3, 3), (13, 13)], 1.8), GREY).fill(polyline([(13, 3), (3, 13)], 1.8), GREY)


def check_box(checked):
    c = Canvas(16, 16)
    if checked:
        c.fill(rrect(1, 1, 15, 15, 2.5), CYAN)
        return c.fill(polyline([(4.2, 8.2), (7, 11), (12, 5.2)], 1.8), WHITE)
    return c.fill(rrect(1, 1, 15, 15, 2.5), WHITE).fill(rrect_outline(1, 1, 15, 15, 2.5, 1), GREY_L)


def done_mark():
    c = Canvas(24, 24)
    c.fill(circle(12, 12, 11), CYAN)
    return c.fill(polyline([(7, 12.5), (10.5, 16), (17, 8.5)], 2.2), WHITE)


if __name__ == "__main__":
    bg = page_background()
    write("139.png", bg)    # the installer's options page
    write("11100.png", bg)  # every other full-size page
    write("100.png", caption_glyph("close"))
    write("101.png", caption_glyph("min"))
    write("103.png", logo())
    write("128.png", app_mark(64))     # window icon
    write("11104.png", app_mark(86))   # the product picture of the pages
    write("11107.png", chevron(20, False, GREY))  # the language list's arrow
    write("149.png", done_mark())
    write("170.png", check_box(False))
    write("171.png", check_box(True))
    write("172.png", check_box(True))
    write("177.png", close_dark())     # the statement page's close button
