#!/usr/bin/env python3
"""Draws the program's own images: the SVG icons as text, the PNG, GIF and ICO
pictures with a small supersampling rasteriser. Run it from anywhere; it
rewrites the files beside it. Needs only the Python standard library."""
import math, os, struct, zlib

HERE = os.path.dirname(os.path.abspath(__file__))
BLUE, BLUE_L, BLUE_D = (0x1E, 0x6F, 0xD9), (0x4A, 0x90, 0xE8), (0x15, 0x55, 0xA8)
GREEN, RED, RED_D, ORANGE = (0x2E, 0xB8, 0x72), (0xE5, 0x48, 0x4D), (0xB8, 0x32, 0x37), (0xF5, 0xA5, 0x24)
GREY, GREY_L, DARK, WHITE = (0x8A, 0x94, 0xA6), (0xC9, 0xCF, 0xD8), (0x4A, 0x50, 0x5C), (0xFF, 0xFF, 0xFF)
SS = 4  # subsamples per axis


# ---- shapes: functions (x, y) -> inside -------------------------------------------------
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out

def rrect(x0, y0, x1, y1, rad):
    def f(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + rad), x1 - rad)
        cy = min(max(y, y0 + rad), y1 - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
    return f

def rrect_outline(x0, y0, x1, y1, rad, w):
    outer, inner = rrect(x0, y0, x1, y1, rad), rrect(x0 + w, y0 + w, x1 - w, y1 - w, max(rad - w, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)

def polyline(points, w):
    segs = list(zip(points, points[1:]))
    def d2(px, py, a, b):
        ax, ay = a; bx, by = b
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2
    return lambda x, y: any(d2(x, y, a, b) <= (w / 2) ** 2 for a, b in segs)

def polygon(pts):
    def f(x, y):
        inside, j = False, len(pts) - 1
        for i in range(len(pts)):
            xi, yi = pts[i]; xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    return f


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]  # premultiplied floats

    def fill(self, shape, rgb, alpha=1.0):
        for y in range(self.h):
            for x in range(self.w):
                hit = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if shape(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hit += 1
                if hit:
                    a = alpha * hit / (SS * SS)
                    p = self.px[y * self.w + x]
                    for i in range(3):
                        p[i] = rgb[i] / 255.0 * a + p[i] * (1 - a)
                    p[3] = a + p[3] * (1 - a)
        return self

    def rgba(self):
        out = []
        for p in self.px:
            a = p[3]
            if a <= 0:
                out.append((0, 0, 0, 0))
            else:
                out.append(tuple(int(round(min(1.0, p[i] / a) * 255)) for i in range(3)) + (int(round(a * 255)),))
        return out


# ---- writers ----------------------------------------------------------------------------
def png_bytes(c):
    raw = bytearray()
    px = c.rgba()
    for y in range(c.h):
        raw.append(0)
        for x in range(c.w):
            raw.extend(px[y * c.w + x])
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", c.w, c.h, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))

def write(rel, data):
    path = os.path.join(HERE, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))

def ico_bytes(canvases):
    # Classic DIB entries (32-bit BGRA plus an AND mask): the form every reader accepts.
    entries, blobs = [], []
    offset = 6 + 16 * len(canvases)
    for c in canvases:
        px = c.rgba()
        xor = bytearray()
        for y in range(c.h - 1, -1, -1):
            for x in range(c.w):
                r, g, b, a = px[y * c.w + x]
                xor.extend((b, g, r, a))
        row = ((c.w + 31) // 32) * 4
        mask = bytes(row * c.h)
        blob = struct.pack("<IiiHHIIiiII", 40, c.w, c.h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + bytes(xor) + mask
        entries.append(struct.pack("<BBBBHHII", c.w % 256, c.h % 256, 0, 0, 1, 32, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(canvases)) + b"".join(entries) + b"".join(blobs)

def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    out, bits, nbits = bytearray(), 0, 0
    size = min_size + 1
    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF); bits >>= 8; nbits -= 8
    table = {(i,): i for i in range(clear)}
    nxt = end + 1
    emit(clear)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w])
        if nxt < 4096:
            table[wk] = nxt
            if nxt == (1 << size) and size < 12:
                size += 1
            nxt += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            nxt, size = end + 1, min_size + 1
        w = (k,)
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)

def gif_bytes(frames, delay_cs):
    # Palette: index 0 transparent, then the colours the frames use (alpha cut at one half).
    palette = [(0, 0, 0)]
    frame_idx = []
    for c in frames:
        idx = []
        for r, g, b, a in c.rgba():
            if a < 128:
                idx.append(0)
                continue
            col = (r & 0xF0, g & 0xF0, b & 0xF0)
            if col not in palette:
                palette.append(col)
            idx.append(palette.index(col))
        frame_idx.append(idx)
    assert len(palette) <= 256
    bits = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << bits) - len(palette))
    w, h = frames[0].w, frames[0].h
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80 | (bits - 1), 0, 0))
    for col in palette:
        out.extend(col)
    out.extend(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")  # loop for ever
    min_size = max(2, bits)
    for idx in frame_idx:
        out.extend(struct.pack("<BBBBHBB", 0x21, 0xF9, 4, 0x09, delay_cs, 0, 0))  # dispose to background, index 0 transparent
        out.extend(b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0))
        data = lzw(idx, min_size)
        out.append(min_size)
        for i in range(0, len(data), 255):
            part = data[i:i + 255]
            out.append(len(part)); out.extend(part)
        out.append(0)
    out.append(0x3B)
    return bytes(out)


# ---- pictures ---------------------------------------------------------------------------
def status_badge(size, rgb, mark):
    c = Canvas(size, size)
    m = size / 64.0
    c.fill(circle(size / 2, size / 2, size / 2 - 1), rgb)
    if mark == "x":
        c.fill(polyline([(22 * m, 22 * m), (42 * m, 42 * m)], 6 * m), WHITE)
        c.fill(polyline([(42 * m, 22 * m), (22 * m, 42 * m)], 6 * m), WHITE)
    elif mark == "check":
        c.fill(polyline([(19 * m, 33 * m), (28 * m, 42 * m), (45 * m, 23 * m)], 6 * m), WHITE)
    elif mark == "!":
        c.fill(rrect(29 * m, 15 * m, 35 * m, 37 * m, 3 * m), WHITE)
        c.fill(circle(32 * m, 46 * m, 3.6 * m), WHITE)
    elif mark == "up":
        c.fill(polyline([(32 * m, 46 * m), (32 * m, 20 * m)], 6 * m), WHITE)
        c.fill(polyline([(21 * m, 30 * m), (32 * m, 19 * m), (43 * m, 30 * m)], 6 * m), WHITE)
    return c

def spinner(size, frames):
    out = []
    for f in range(frames):
        c = Canvas(size, size)
        cx = cy = size / 2
        for i in range(8):
            ang = 2 * math.pi * i / 8 - math.pi / 2
            lead = (i - f) % 8  # 0 is the brightest dot
            shade = [BLUE, BLUE_L, (0x7F, 0xB0, 0xF0), (0xA8, 0xC8, 0xF5)][min(lead, 3)] if lead < 4 else (0xC8, 0xDC, 0xF8)
            r = size * (0.09 if lead == 0 else 0.075)
            c.fill(circle(cx + math.cos(ang) * size * 0.36, cy + math.sin(ang) * size * 0.36, r), shade)
        out.append(c)
    return out

def app_mark(size):
    c = Canvas(size, size)
    m = size / 64.0
    c.fill(rrect(2 * m, 2 * m, 62 * m, 62 * m, 12 * m), BLUE)
    c.fill(ring(32 * m, 32 * m, 19 * m, 12 * m), WHITE)
    c.fill(circle(32 * m, 32 * m, 6 * m), WHITE)
    c.fill(circle(48 * m, 16 * m, 4 * m), (0x9C, 0xC8, 0xFF))
    return c

def chevron(size, up, rgb):
    c = Canvas(size, size)
    a, b = size * 0.25, size * 0.75
    top, bot = size * 0.35, size * 0.65
    pts = [(a, bot), (size / 2, top), (b, bot)] if up else [(a, top), (size / 2, bot), (b, top)]
    return c.fill(polyline(pts, size * 0.14), rgb)

def png_pictures():
    # Shown unscaled in 48-pixel labels.
    write("error_max.png", png_bytes(status_badge(48, RED, "x")))
    write("success_max.png", png_bytes(status_badge(48, GREEN, "check")))
    write("warning_max.png", png_bytes(status_badge(48, ORANGE, "!")))
    write("versioncheck_error.png", png_bytes(status_badge(80, RED, "x")))
    write("versioncheck_success.png", png_bytes(status_badge(80, GREEN, "check")))
    write("versioncheck_upgrade.png", png_bytes(status_badge(80, BLUE, "up")))
    write("loading_1.gif", gif_bytes(spinner(60, 8), 10))
    write("versioncheck_loading.gif", gif_bytes(spinner(48, 8), 10))
    # The settings page's language list, on its dark ground.
    write("login_dropdown.png", png_bytes(chevron(12, False, GREY_L)))
    write("login_dropup.png", png_bytes(chevron(12, True, GREY_L)))
    close = Canvas(24, 24).fill(rrect(0, 0, 24, 24, 4), RED)
    close.fill(polyline([(7, 7), (17, 17)], 2), WHITE).fill(polyline([(17, 7), (7, 17)], 2), WHITE)
    write("VMS/closeRed1x.png", png_bytes(close))
    logo = Canvas(40, 40).fill(rrect(1, 1, 39, 39, 8), BLUE)
    logo.fill(rrect(11, 10, 15, 30, 1), WHITE).fill(rrect(25, 10, 29, 30, 1), WHITE).fill(rrect(15, 18, 25, 22, 0.5), WHITE)
    write("halvern/topmenu/halvern_logo_big.png", png_bytes(logo))
    write("IPCApp.ico", ico_bytes([app_mark(32), app_mark(16)]))
    write("OMNEL_VMS/icon5x.png", png_bytes(app_mark(128)))
    write("OMNEL_VMS/logo.png", png_bytes(app_mark(64)))
    box = Canvas(16, 16).fill(rrect(1, 1, 15, 15, 2.5), BLUE)
    box.fill(polyline([(4.2, 8.2), (7, 11), (12, 5.2)], 1.8), WHITE)
    write("OMNEL_VMS/checkBoxNormal.png", png_bytes(box))
    write("OMNEL_VMS/checkBoxUncheckNormal.png",
          png_bytes(Canvas(16, 16).fill(rrect(1, 1, 15, 15, 2.5), WHITE).fill(rrect_outline(1, 1, 15, 15, 2.5, 1), GREY_L)))
    # The dash between the start and end address of an IP range.
    write("OMNEL_VMS/contact.png", png_bytes(Canvas(24, 24).fill(rrect(7, 11, 17, 13, 1), GREY)))


# ---- SVG icons --------------------------------------------------------------------------
def hexc(rgb):
    return "#%02x%02x%02x" % rgb

def svg(size, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n%s\n</svg>\n'
            % (size, size, size, size, body))

# The title bars are dark (#24262A): a button's glyph is light in its normal
# state, as the close button's cross, and white on a filled square under the
# pointer and while pressed, accent blue where the close button's is red.
TITLE_STATE = {"Normal": (GREY_L, None), "Hover": (WHITE, BLUE), "Press": (WHITE, BLUE_D)}

def svg_pictures():
    d = "OMNEL_VMS/"
    # The welcome page shows the logo in a 200 x 38 frame: the mark, then the name.
    write(d + "OMNELVMSLog.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="38" viewBox="0 0 200 38">\n'
          '<rect x="4" y="3" width="32" height="32" rx="7" fill="%s"/>'
          '<circle cx="20" cy="19" r="8" fill="none" stroke="#fff" stroke-width="3.5"/><circle cx="20" cy="19" r="3" fill="#fff"/>'
          '<text x="46" y="27" font-family="sans-serif" font-size="21" font-weight="bold" fill="#ffffff">OMNEL</text>'
          '<text x="134" y="27" font-family="sans-serif" font-size="21" font-weight="bold" fill="%s">VMS</text>\n</svg>\n' % (hexc(BLUE), hexc((0x4A, 0xCB, 0xD6))))
    # The "+" of the add button sits on the dark dialog ground beside its white text.
    write(d + "addNormal.svg", svg(16, '<path d="M8 3v10M3 8h10" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>' % hexc(WHITE)))
    check = '<path d="M4.2 8.2L7 11l5-5.8" fill="none" stroke="#fff" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>'
    for name, fill in (("Normal", BLUE), ("Hover", BLUE_L), ("Disabled", GREY_L)):
        write(d + "checkBox%s.svg" % name, svg(16, '<rect x="1" y="1" width="14" height="14" rx="2.5" fill="%s"/>%s' % (hexc(fill), check)))
    for name, stroke, fill in (("Normal", GREY_L, WHITE), ("Hover", BLUE, WHITE), ("Disabled", GREY_L, (0xF0, 0xF2, 0xF5))):
        write(d + "checkBoxUncheck%s.svg" % name, svg(16, '<rect x="1.5" y="1.5" width="13" height="13" rx="2" fill="%s" stroke="%s"/>' % (hexc(fill), hexc(stroke))))
    for name, stroke, fill in (("Normal", BLUE, BLUE), ("Hover", BLUE_L, BLUE_L), ("Disabled", GREY_L, GREY_L)):
        write(d + "radio%s.svg" % name, svg(16, '<circle cx="8" cy="8" r="6.5" fill="#fff" stroke="%s" stroke-width="1.2"/><circle cx="8" cy="8" r="3.5" fill="%s"/>' % (hexc(stroke), hexc(fill))))
    for name, stroke, fill in (("Normal", GREY_L, WHITE), ("Hover", BLUE, WHITE), ("Disabled", GREY_L, (0xF0, 0xF2, 0xF5))):
        write(d + "radioUncheck%s.svg" % name, svg(16, '<circle cx="8" cy="8" r="6.5" fill="%s" stroke="%s" stroke-width="1.2"/>' % (hexc(fill), hexc(stroke))))
    cross = '<path d="M8 8l8 8M16 8l-8 8" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>'
    write(d + "closeNormal.svg", svg(24, cross % hexc(GREY_L)))  # readable on dark and light bars
    write(d + "closeHover.svg", svg(24, '<rect width="24" height="24" rx="4" fill="%s"/>' % hexc(RED) + cross % "#ffffff"))
    write(d + "closePress.svg", svg(24, '<rect width="24" height="24" rx="4" fill="%s"/>' % hexc(RED_D) + cross % "#ffffff"))
    for state, (col, ground) in TITLE_STATE.items():
        bg = '' if ground is None else '<rect width="24" height="24" rx="4" fill="%s"/>' % hexc(ground)
        c = hexc(col)
        write(d + "max%s.svg" % state, svg(24, bg + '<rect x="7" y="7" width="10" height="10" rx="1" fill="none" stroke="%s" stroke-width="1.5"/>' % c))
        # Restore: the window in front of the one it restores to.
        write(d + "restore%s.svg" % state, svg(24, bg + '<rect x="6" y="9" width="9" height="9" rx="1" fill="none" stroke="%s" stroke-width="1.5"/>'
              '<path d="M9 6.75h8.25V15" fill="none" stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>' % (c, c)))
        write(d + "min%s.svg" % state, svg(24, bg + '<path d="M6 12h12" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>' % c))
        write(d + "file%s.svg" % state, svg(24, bg + '<path d="M4 7.5A1.5 1.5 0 0 1 5.5 6h4l2 2h7A1.5 1.5 0 0 1 20 9.5v7A1.5 1.5 0 0 1 18.5 18h-13A1.5 1.5 0 0 1 4 16.5z" fill="none" stroke="%s" stroke-width="1.5" stroke-linejoin="round"/>' % c))
        teeth = "".join('<rect x="10.75" y="3.5" width="2.5" height="4" rx="0.6" fill="%s" transform="rotate(%d 12 12)"/>' % (c, a) for a in range(0, 360, 45))
        write(d + "setting%s.svg" % state, svg(24, bg + teeth + '<circle cx="12" cy="12" r="5.75" fill="none" stroke="%s" stroke-width="2.5"/>' % c))
        arrow = '<circle cx="12" cy="12" r="8" fill="none" stroke="%s" stroke-width="1.5"/><path d="M12 16.5v-9M8.5 11L12 7.5l3.5 3.5" fill="none" stroke="%s" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>' % (c, c)
        write(d + "upgrade%s.svg" % state, svg(24, bg + arrow))
        write(d + "upgradeNeeded%s.svg" % state, svg(24, bg + arrow + '<circle cx="19" cy="5" r="3" fill="%s"/>' % hexc(RED)))
        # The help button: a question mark in a ring.
        write(d + "help%s.svg" % state, svg(24, bg + '<circle cx="12" cy="12" r="8" fill="none" stroke="%s" stroke-width="1.5"/>'
              '<path d="M9.6 9.6a2.4 2.4 0 1 1 3.4 2.2c-.7.3-1 .8-1 1.5v.5" fill="none" stroke="%s" stroke-width="1.5" stroke-linecap="round"/>'
              '<circle cx="12" cy="16.6" r="1" fill="%s"/>' % (c, c, c)))
    # The update window's minimise button (its title bar is lighter): grey squares under the pointer.
    for state, col, ground in (("Normal", GREY_L, None), ("Hover", WHITE, (0x5A, 0x63, 0x6E)), ("Press", WHITE, (0x2F, 0x35, 0x3C))):
        bg = '' if ground is None else '<rect width="24" height="24" rx="4" fill="%s"/>' % hexc(ground)
        write(d + "minLight%s.svg" % state, svg(24, bg + '<path d="M6 12h12" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>' % hexc(col)))
    cloud = '<path d="M7 18a4 4 0 0 1-.6-7.95A5.5 5.5 0 0 1 17 9.5a4.25 4.25 0 0 1 0 8.5z" fill="none" stroke="%s" stroke-width="1.6" stroke-linejoin="round"/>'
    write(d + "cloudLogo.svg", svg(24, cloud % hexc(GREY)))
    write(d + "cloudLogoHover.svg", svg(24, cloud % hexc(BLUE)))
    monitor = '<rect x="3.5" y="5" width="17" height="11" rx="1.5" fill="none" stroke="%s" stroke-width="1.6"/><path d="M9 19.5h6M12 16v3.5" stroke="%s" stroke-width="1.6" stroke-linecap="round"/>'
    write(d + "localLogo.svg", svg(24, monitor % (hexc(GREY), hexc(GREY))))
    write(d + "localLogoHover.svg", svg(24, monitor % (hexc(BLUE), hexc(BLUE))))
    write(d + "deleteDownload20Normal.svg", svg(20, '<path d="M4 5.5h12M8 5.5V4h4v1.5M5.5 5.5l.8 10.5h7.4l.8-10.5M8.5 8.5v5M11.5 8.5v5" fill="none" stroke="%s" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>' % hexc(GREY)))
    # The lists' arrow, on their white face.
    write(d + "dropDown.svg", svg(12, '<path d="M3 4.5L6 7.5 9 4.5" fill="none" stroke="%s" stroke-width="1.4" stroke-linecap="round" stroke-linejoin="round"/>' % hexc(DARK)))


if __name__ == "__main__":
    svg_pictures()
    png_pictures()
