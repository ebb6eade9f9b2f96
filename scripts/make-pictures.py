#!/usr/bin/python3
"""Draws every picture lumoplayer loads at run time and writes them into res/.

Run from anywhere: scripts/make-pictures.py [OUTDIR]   (default: res/ beside it)

Needs Debian's python3-pil and the Noto CJK fonts (fonts-noto-cjk). The output
is deterministic for a given Pillow and font version, so the pictures in res/
can be regenerated and compared byte for byte.

The main window's marks sit exactly where its hot spots lie: change a place
here only together with the window's layout.
"""
import os
import struct
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/opentype/noto"
SC = 2  # face index of "Noto Sans CJK SC" in the collections

SS = 4  # supersampling factor for shapes

# The scale a picture is drawn at: 1, or 2 for the @2x pictures a screen with
# twice the pixels loads. Every coordinate below is in 1x pixels.
K = 1

# Palette: deep navy to teal, with a light blue-grey body.
NAVY_TOP = (24, 78, 122)
NAVY_BOTTOM = (12, 48, 84)
NAVY_DEEP = (7, 32, 58)
TEAL = (0, 164, 178)
TEAL_LIGHT = (92, 214, 222)
CYAN_TEXT = (150, 228, 236)
BODY_TOP = (241, 247, 250)
BODY_BOTTOM = (219, 235, 243)
LINE = (144, 195, 214)  # the window's edge line colour
INK = (22, 66, 104)
GREY_RING = (172, 186, 196)
WHITE = (255, 255, 255)


def font(size, bold=False):
    name = "NotoSansCJK-Bold.ttc" if bold else "NotoSansCJK-Regular.ttc"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size * K, index=SC)


# ---------------------------------------------------------------- helpers

def vgradient(size, top, bottom, y0=0, y1=None):
    """An RGB image filled with a vertical gradient from row y0 to row y1."""
    w, h = size
    y1 = h - 1 if y1 is None else y1
    img = Image.new("RGB", (w * K, h * K))
    px = img.load()
    for row in range(h * K):
        y = row / K
        t = 0.0 if y1 == y0 else min(1.0, max(0.0, (y - y0) / (y1 - y0)))
        c = tuple(round(a + (b - a) * t) for a, b in zip(top, bottom))
        for x in range(w * K):
            px[x, row] = c
    return img


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


class Layer:
    """A supersampled RGBA drawing layer of one picture, in 1x coordinates."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS * K, h * SS * K), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    @staticmethod
    def _s(box):
        return [round(v * SS * K) for v in box]

    def ellipse(self, box, fill=None, outline=None, width=0):
        self.d.ellipse(self._s(box), fill=fill, outline=outline, width=round(width * SS * K))

    def rrect(self, box, r, fill=None, outline=None, width=0):
        self.d.rounded_rectangle(self._s(box), radius=round(r * SS * K), fill=fill,
                                 outline=outline, width=round(width * SS * K))

    def poly(self, pts, fill):
        self.d.polygon([(x * SS * K, y * SS * K) for x, y in pts], fill=fill)

    def line(self, pts, fill, width):
        self.d.line([(x * SS * K, y * SS * K) for x, y in pts], fill=fill, width=round(width * SS * K),
                    joint="curve")

    def arc(self, box, start, end, fill, width):
        self.d.arc(self._s(box), start, end, fill=fill, width=round(width * SS * K))

    def down(self):
        return self.img.resize((self.w * K, self.h * K), Image.BOX)

    def onto(self, base, at=(0, 0)):
        small = self.down()
        base.paste(small, (at[0] * K, at[1] * K), small)


class Pen:
    """Straight lines, boxes and text on a picture drawn at scale K, in 1x pixels:
    a one-pixel line or edge covers K x K pixels."""

    def __init__(self, img):
        self.d = ImageDraw.Draw(img)

    def line(self, pts, fill):
        (x0, y0), (x1, y1) = pts  # only along a row or a column
        self.rectangle([min(x0, x1), min(y0, y1), max(x0, x1), max(y0, y1)], fill=fill)

    def rectangle(self, box, fill=None, outline=None):
        x0, y0, x1, y1 = box
        self.d.rectangle([x0 * K, y0 * K, x1 * K + K - 1, y1 * K + K - 1], fill=fill, outline=outline,
                         width=K)

    def text(self, xy, s, font, fill, anchor):
        self.d.text((xy[0] * K, xy[1] * K), s, font=font, fill=fill, anchor=anchor)


def gradient_ellipse(base, box, top, bottom):
    """Paints an antialiased ellipse filled with a vertical gradient."""
    x0, y0, x1, y1 = box
    mask = Layer(base.width // K, base.height // K)
    mask.ellipse(box, fill=(255, 255, 255, 255))
    m = mask.down().getchannel("A")
    grad = vgradient((base.width // K, base.height // K), top, bottom, int(y0), int(y1))
    base.paste(grad, (0, 0), m)


def gradient_rrect(base, box, r, top, bottom):
    x0, y0, x1, y1 = box
    mask = Layer(base.width // K, base.height // K)
    mask.rrect(box, r, fill=(255, 255, 255, 255))
    m = mask.down().getchannel("A")
    grad = vgradient((base.width // K, base.height // K), top, bottom, int(y0), int(y1))
    base.paste(grad, (0, 0), m)


def text(draw, xy, s, fnt, fill, anchor="la"):
    draw.text(xy, s, font=fnt, fill=fill, anchor=anchor)


def text_width(s, fnt):
    return fnt.getlength(s) / K


# ---------------------------------------------------------------- logo

def draw_logo_mark(layer, cx, cy, r, fg=WHITE, dot=True):
    """The station's mark: a dot sending out two arcs (a broadcast)."""
    if dot:
        layer.ellipse((cx - r * 0.28, cy - r * 0.28, cx + r * 0.28, cy + r * 0.28), fill=fg)
    for k, rr in enumerate((0.62, 0.98)):
        w = r * 0.17
        box = (cx - r * rr, cy - r * rr, cx + r * rr, cy + r * rr)
        layer.arc(box, -55, 55, fill=fg, width=w)
        layer.arc(box, 125, 235, fill=fg, width=w)


def app_icon(size, square=False):
    """The program icon: a rounded teal-to-navy tile with the broadcast mark."""
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    rgb = Image.new("RGB", (size, size), NAVY_BOTTOM)
    # The tray icon is opaque (tray hosts blend alpha poorly), so it is a full
    # square; the window icon is a rounded tile.
    square = square or size <= 16
    inset = 0 if square else 1
    r = 0 if square else size * 0.22
    gradient_rrect(rgb, (inset, inset, size - inset, size - inset), r, (18, 168, 186), (14, 62, 116))
    m = Layer(size, size)
    m.rrect((inset, inset, size - inset, size - inset), r, fill=(255, 255, 255, 255))
    img.paste(rgb, (0, 0), m.down().getchannel("A"))
    mark = Layer(size, size)
    c = size / 2
    if size <= 16:
        # At tray size the arcs must be whole pixels wide to read.
        mark.ellipse((c - 2.2, c - 2.2, c + 2.2, c + 2.2), fill=WHITE)
        for rr, a in ((4.6, 255), (7.0, 255)):
            box = (c - rr, c - rr, c + rr, c + rr)
            mark.arc(box, -50, 50, fill=(255, 255, 255, a), width=1.5)
            mark.arc(box, 130, 230, fill=(255, 255, 255, a), width=1.5)
    else:
        draw_logo_mark(mark, c, c, size * 0.40)
    mark.onto(img)
    return img


# The icon sizes a desktop's hicolor theme asks for.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# The tray icon's sizes beyond its designed 16: what panels draw it at (22 and
# 24 on GNOME, Plasma and xfce, 32 and 48 on large panels) and twice each.
TRAY_ICON_SIZES = (22, 24, 32, 44, 48, 64, 96)


def app_icon_at(size):
    """app_icon drawn pixel for pixel at `size`, whatever the scale of the picture it goes into."""
    global K
    scale, K = K, 1
    try:
        return app_icon(size)
    finally:
        K = scale


def app_icon_svg():
    """The program icon as a scalable picture: the same tile and mark as app_icon."""
    import math
    size = 256.0
    c = size / 2
    r = size * 0.40
    w = r * 0.17

    def arc(radius, start, end):
        a0, a1 = math.radians(start), math.radians(end)
        x0, y0 = c + radius * math.cos(a0), c + radius * math.sin(a0)
        x1, y1 = c + radius * math.cos(a1), c + radius * math.sin(a1)
        return ('<path d="M %.2f %.2f A %.2f %.2f 0 0 1 %.2f %.2f" fill="none" stroke="#ffffff" '
                'stroke-width="%.2f"/>' % (x0, y0, radius, radius, x1, y1, w))

    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '<defs><linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#12a8ba"/><stop offset="1" stop-color="#0e3e74"/>'
        '</linearGradient></defs>',
        '<rect x="1" y="1" width="254" height="254" rx="%.2f" fill="url(#tile)"/>' % (size * 0.22),
        '<circle cx="%.2f" cy="%.2f" r="%.2f" fill="#ffffff"/>' % (c, c, r * 0.28),
    ]
    for rr in (0.62, 0.98):
        radius = r * rr - w / 2  # PIL draws an arc's width inside its box
        parts.append(arc(radius, -55, 55))
        parts.append(arc(radius, 125, 235))
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


# ---------------------------------------------------------------- main window

W1, H1, VIS1 = 349, 328, 281

PLAY_CIRCLE = (48.5, 58.5, 12.5)   # centre x, centre y, radius
STOP_CIRCLE = (94.5, 58.5, 12.5)
PLAY_LIT_AT, PLAY_LIT_SIZE = (33, 45), (31, 27)
STOP_LIT_AT, STOP_LIT_SIZE = (80, 45), (29, 30)


def round_button(base, circle, lit, icon):
    cx, cy, r = circle
    sh = Layer(base.width // K, base.height // K)
    # a soft drop shadow / glow ring
    if lit:
        sh.ellipse((cx - r - 1.0, cy - r - 1.0, cx + r + 1.0, cy + r + 1.0), fill=(0, 190, 205, 90))
    else:
        sh.ellipse((cx - r - 0.5, cy - r + 0.2, cx + r + 0.5, cy + r + 0.8), fill=(40, 80, 110, 55))
    sh.onto(base)
    if lit:
        gradient_ellipse(base, (cx - r, cy - r, cx + r, cy + r), (70, 214, 226), (0, 120, 160))
        ring = (0, 104, 140, 255)
        fg = WHITE
    else:
        gradient_ellipse(base, (cx - r, cy - r, cx + r, cy + r), (250, 252, 253), (206, 216, 223))
        ring = GREY_RING + (255,)
        fg = (132, 146, 158, 255)
    lay = Layer(base.width // K, base.height // K)
    lay.ellipse((cx - r, cy - r, cx + r, cy + r), outline=ring, width=1.0)
    # gloss on the upper half
    lay.ellipse((cx - r * 0.72, cy - r * 0.92, cx + r * 0.72, cy - r * 0.05),
                fill=(255, 255, 255, 70 if lit else 120))
    if icon == "play":
        s = r * 0.46
        lay.poly([(cx - s * 0.7, cy - s), (cx - s * 0.7, cy + s), (cx + s * 1.05, cy)], fill=fg)
    else:
        s = r * 0.36
        lay.rrect((cx - s, cy - s, cx + s, cy + s), 1.0, fill=fg)
    lay.onto(base)


def speaker(lay, x, cy, colour):
    lay.poly([(x, cy - 2), (x + 3, cy - 2), (x + 7, cy - 5.5), (x + 7, cy + 5.5),
              (x + 3, cy + 2), (x, cy + 2)], fill=colour)
    lay.arc((x + 4.5, cy - 4, x + 12.5, cy + 4), -50, 50, fill=colour, width=1.2)


def refresh_icon(lay, cx, cy, r, colour):
    lay.arc((cx - r, cy - r, cx + r, cy + r), 20, 320, fill=colour, width=1.7)
    # arrow head at the open end (angle 320 degrees, clockwise)
    import math
    a = math.radians(320)
    ex, ey = cx + r * math.cos(a), cy + r * math.sin(a)
    lay.poly([(ex + 3.2, ey - 2.6), (ex - 1.0, ey - 3.8), (ex + 1.8, ey + 1.6)], fill=colour)


def make_form1():
    img = vgradient((W1, H1), BODY_TOP, BODY_BOTTOM, 26, VIS1 - 1)
    d = Pen(img)

    # Title strip (rows 0..24) with an accent line under it.
    strip = vgradient((W1, 25), NAVY_TOP, NAVY_BOTTOM)
    img.paste(strip, (0, 0))
    d.line([(0, 0), (W1 - 1, 0)], fill=(58, 118, 160))
    d.line([(0, 25), (W1 - 1, 25)], fill=TEAL)

    lay = Layer(W1, H1)
    draw_logo_mark(lay, 12, 12.5, 6.6, fg=TEAL_LIGHT)
    # Info slot behind the information line (label at 120,7 153x12).
    lay.rrect((117.5, 4.5, 276.5, 21.5), 4, fill=NAVY_DEEP + (255,), outline=(44, 96, 136, 255), width=1)
    # Close mark (hot spot 320,0 25x25).
    cx, cy = 332.5, 12.5
    lay.ellipse((cx - 8, cy - 8, cx + 8, cy + 8), fill=(255, 255, 255, 28))
    lay.line([(cx - 3.6, cy - 3.6), (cx + 3.6, cy + 3.6)], fill=(214, 238, 246, 255), width=1.6)
    lay.line([(cx - 3.6, cy + 3.6), (cx + 3.6, cy - 3.6)], fill=(214, 238, 246, 255), width=1.6)
    lay.onto(img)
    d = Pen(img)
    # The brand must end clear of the info slot at x 117.
    text(d, (22, 13), "Lumo", font(14, bold=True), WHITE, anchor="lm")
    text(d, (22 + text_width("Lumo", font(14, bold=True)) + 3, 13), "网络电台", font(12), CYAN_TEXT,
         anchor="lm")

    # Side edges.
    d.line([(0, 26), (0, VIS1 - 1)], fill=LINE)
    d.line([(W1 - 1, 26), (W1 - 1, VIS1 - 1)], fill=LINE)

    # Play and stop marks, unlit.
    round_button(img, PLAY_CIRCLE, False, "play")
    round_button(img, STOP_CIRCLE, False, "stop")

    # Display panel around the status (136,56) and the elapsed time (208,56).
    lay = Layer(W1, H1)
    lay.rrect((123.5, 47.5, 251.5, 75.5), 5, fill=(40, 90, 120, 40))
    lay.onto(img)
    gradient_rrect(img, (123, 47, 251, 75), 5, (226, 243, 248), (246, 252, 253))
    lay = Layer(W1, H1)
    lay.rrect((123.5, 47.5, 250.5, 74.5), 5, outline=LINE + (255,), width=1)
    # signal bars at the left of the status text
    for i, hgt in enumerate((3, 5, 7)):
        x = 127 + i * 2.6
        lay.rrect((x, 66 - hgt, x + 1.6, 66), 0.5, fill=TEAL + (255,))
    # divider between status and time
    lay.line([(198.5, 53), (198.5, 70)], fill=LINE + (255,), width=1)
    lay.onto(img)

    # Speaker and volume track (knob left edges 276..312, 8 wide, rows 55..66).
    lay = Layer(W1, H1)
    speaker(lay, 259, 61, INK + (255,))
    lay.rrect((276.5, 59.5, 319.5, 62.5), 1.5, fill=(188, 212, 224, 255), outline=(130, 170, 190, 255),
              width=0.8)
    for x in (280, 289, 298, 307, 316):
        lay.line([(x, 69), (x, 71)], fill=(150, 186, 204, 255), width=1)
    lay.onto(img)

    # Channel area: a small caption and an inset frame around the button (265,27 62x17).
    lay = Layer(W1, H1)
    lay.rrect((263.5, 25.5, 328.5, 45.5), 3, fill=(255, 255, 255, 120), outline=LINE + (255,), width=1)
    lay.onto(img)
    d = Pen(img)
    text(d, (260, 36), "频道", font(11), (70, 112, 140), anchor="rm")

    # Guide heading, brand mark (272,80 25x17) and refresh mark (304,80 17x17).
    lay = Layer(W1, H1)
    lay.rrect((16, 82, 19, 93), 1, fill=TEAL + (255,))
    lay.onto(img)
    d = Pen(img)
    text(d, (23, 87.5), "节目导视", font(12, bold=True), INK, anchor="lm")
    gradient_rrect(img, (272, 81, 297, 95), 4, (30, 176, 192), (16, 84, 136))
    lay = Layer(W1, H1)
    draw_logo_mark(lay, 284.5, 88, 5.6, fg=WHITE)
    refresh_icon(lay, 312.5, 88.5, 5.2, TEAL + (255,))
    lay.onto(img)

    # Frame around the guide page pane (16,96 321x171).
    d = Pen(img)
    d.rectangle([16, 96, 336, 266], fill=WHITE)
    d.rectangle([15, 95, 337, 267], outline=LINE)
    d.line([(16, 268), (337, 268)], fill=(200, 222, 232))

    # Bottom edge line (row 280) and the hidden rows below the window.
    d.line([(0, VIS1 - 1), (W1 - 1, VIS1 - 1)], fill=LINE)
    d.rectangle([0, VIS1, W1 - 1, H1 - 1], fill=BODY_BOTTOM)
    return img


def make_lit(circle, icon, at, size):
    """The lit mark drawn over the window's own background, so it lines up exactly."""
    x, y = at
    w, h = size
    # Start from the window's plain body (no unlit mark) so that nothing of the
    # unlit shadow shows through, then draw the lit mark in the same place.
    canvas = vgradient((W1, H1), BODY_TOP, BODY_BOTTOM, 26, VIS1 - 1)
    round_button(canvas, circle, True, icon)
    return canvas.crop((x * K, y * K, (x + w) * K, (y + h) * K))


def make_voldot():
    img = Image.new("RGBA", (8 * K, 12 * K), (0, 0, 0, 0))
    rgb = Image.new("RGB", (8 * K, 12 * K))
    gradient_rrect(rgb, (0, 0, 8, 12), 2.5, (120, 224, 232), (0, 118, 156))
    m = Layer(8, 12)
    m.rrect((0, 0, 8, 12), 2.5, fill=(255, 255, 255, 255))
    img.paste(rgb, (0, 0), m.down().getchannel("A"))
    lay = Layer(8, 12)
    lay.rrect((0.5, 0.5, 7.5, 11.5), 2.2, outline=(0, 86, 120, 255), width=1)
    lay.line([(2.5, 4), (5.5, 4)], fill=(255, 255, 255, 150), width=0.8)
    lay.line([(2.5, 6), (5.5, 6)], fill=(255, 255, 255, 150), width=0.8)
    lay.line([(2.5, 8), (5.5, 8)], fill=(255, 255, 255, 150), width=0.8)
    lay.onto(img)
    return img


# ---------------------------------------------------------------- channel skins

def make_skin(label, hover):
    w, h = 62, 17
    if hover:
        top, bottom, edge = (86, 202, 218), (22, 128, 172), (16, 100, 140)
    else:
        top, bottom, edge = (44, 160, 190), (14, 82, 132), (10, 62, 104)
    img = vgradient((w, h), top, bottom)
    d = Pen(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=edge)
    d.line([(1, 1), (w - 2, 1)], fill=mix(top, WHITE, 0.45))
    text(d, (3, 8.5), label, font(12), WHITE, anchor="lm")
    lay = Layer(w, h)
    lay.poly([(54.0, 7.0), (59.0, 7.0), (56.5, 10.5)], fill=(255, 255, 255, 255))
    rgb = img.convert("RGBA")
    lay.onto(rgb)
    return rgb.convert("RGB")


# ---------------------------------------------------------------- notice window

def make_msgform():
    w, h = 287, 168
    img = vgradient((w, h), (238, 244, 248), (220, 232, 240), 25, h - 1)
    img.paste(vgradient((w, 25), NAVY_TOP, NAVY_BOTTOM), (0, 0))
    d = Pen(img)
    d.line([(0, 25), (w - 1, 25)], fill=TEAL)
    lay = Layer(w, h)
    draw_logo_mark(lay, 13, 12.5, 7.2, fg=TEAL_LIGHT)
    cx, cy = 268.5, 12.5
    lay.ellipse((cx - 8, cy - 8, cx + 8, cy + 8), fill=(255, 255, 255, 28))
    lay.line([(cx - 3.6, cy - 3.6), (cx + 3.6, cy + 3.6)], fill=(214, 238, 246, 255), width=1.6)
    lay.line([(cx - 3.6, cy + 3.6), (cx + 3.6, cy - 3.6)], fill=(214, 238, 246, 255), width=1.6)
    # a faint broadcast mark in the lower right corner, clear of the text
    draw_logo_mark(lay, 262, 148, 13, fg=(120, 170, 200, 60))
    lay.onto(img)
    d = Pen(img)
    b = font(13, bold=True)
    text(d, (25, 13), "Lumo", b, WHITE, anchor="lm")
    text(d, (25 + text_width("Lumo", b) + 3, 13), "网络电台", font(12), CYAN_TEXT, anchor="lm")
    d.line([(0, 26), (0, h - 1)], fill=LINE)
    d.line([(w - 1, 26), (w - 1, h - 1)], fill=LINE)
    d.line([(0, h - 1), (w - 1, h - 1)], fill=LINE)
    return img


# ---------------------------------------------------------------- about window

def make_form2():
    w, h, banner = 297, 380, 89
    img = vgradient((w, h), (22, 72, 124), (10, 38, 76), banner, h - 1)
    img.paste(vgradient((w, banner), (232, 246, 250), (196, 228, 238)), (0, 0))
    d = Pen(img)
    d.line([(0, banner), (w - 1, banner)], fill=TEAL)
    d.line([(0, banner + 1), (w - 1, banner + 1)], fill=(8, 54, 90))

    # Logo: tile with the mark, "Lumo" and 网络电台, centred in the banner.
    big = font(34, bold=True)
    sub = font(15)
    tile = 46
    word_w = text_width("Lumo", big)
    total = tile + 12 + word_w
    x0 = round((w - total) / 2)
    logo = app_icon_at(tile * 2 * K).resize((tile * K, tile * K), Image.LANCZOS)
    img.paste(logo, (x0 * K, 16 * K), logo)
    d = Pen(img)
    tx = x0 + tile + 12
    text(d, (tx, 36), "Lumo", big, (16, 62, 104), anchor="lm")
    sub_w = text_width("网络电台", sub)
    text(d, (tx + (word_w - sub_w) / 2, 66), "网络电台", sub, (0, 128, 150), anchor="lm")

    # Faint waves at the foot of the blue field, below the text.
    lay = Layer(w, h)
    for i, a in enumerate((40, 28, 18)):
        yy = 352 + i * 7
        pts = []
        import math
        for x in range(-4, w + 5, 3):
            pts.append((x, yy + 3.5 * math.sin((x + i * 40) / 28.0)))
        lay.line(pts, fill=(120, 210, 230, a), width=1.2)
    lay.onto(img)
    return img


# ---------------------------------------------------------------- cursors

HAND = [
    "      XX          ",
    "     X..X         ",
    "     X..X         ",
    "     X..X         ",
    "     X..X         ",
    "     X..XXX       ",
    "     X..X..XXX    ",
    "     X..X..X..XX  ",
    "     X..X..X..X.X ",
    " XXX X..X..X..X..X",
    " X..XX........X..X",
    " X...X...........X",
    "  X..............X",
    "   X.............X",
    "   X.............X",
    "    X...........X ",
    "    X...........X ",
    "     X.........X  ",
    "     X.........X  ",
    "      X.......X   ",
    "      X.......X   ",
    "      XXXXXXXXX   ",
]
HAND_HOTSPOT = (6, 0)

ARROW = [
    "X           ",
    "XX          ",
    "X.X         ",
    "X..X        ",
    "X...X       ",
    "X....X      ",
    "X.....X     ",
    "X......X    ",
    "X.......X   ",
    "X........X  ",
    "X.........X ",
    "X......XXXXX",
    "X...X..X    ",
    "X..XX..X    ",
    "X.X  X..X   ",
    "XX   X..X   ",
    "X     X..X  ",
    "      X..X  ",
    "       XX   ",
]
ARROW_HOTSPOT = (0, 0)


def art_pixels(art):
    """Yields (x, y, kind) for a picture given as rows: X outline, . fill."""
    for y, row in enumerate(art):
        for x, ch in enumerate(row):
            if ch in "X.":
                yield x, y, ch


def cursor_rgba(art, outline, fill):
    """The cursor as a 32x32 picture at scale K: an art pixel covers K x K pixels,
    so the 2x cursor keeps its shape, size and hot spot on the screen."""
    img = Image.new("RGBA", (32 * K, 32 * K), (0, 0, 0, 0))
    px = img.load()
    for x, y, ch in art_pixels(art):
        for dy in range(K):
            for dx in range(K):
                px[x * K + dx, y * K + dy] = (outline if ch == "X" else fill) + (255,)
    return img


def mono_cur(art, hotspot):
    """A 32x32 two-colour cursor file at scale K: one image, 1 bpp colour plane
    plus AND mask; the hot spot is stored in the file's own pixels."""
    n = 32 * K
    xor_rows = [[0] * n for _ in range(n)]   # 1 = white
    and_rows = [[1] * n for _ in range(n)]   # 1 = transparent
    for x, y, ch in art_pixels(art):
        for dy in range(K):
            for dx in range(K):
                and_rows[y * K + dy][x * K + dx] = 0
                xor_rows[y * K + dy][x * K + dx] = 1 if ch == "." else 0

    def pack(rows):
        out = b""
        for row in reversed(rows):  # bottom-up
            bits = 0
            for b in row:
                bits = (bits << 1) | b
            out += bits.to_bytes(n // 8, "big")
        return out

    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 1, 0, n * n // 8 * 2, 0, 0, 2, 0)
    palette = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    data = header + palette + pack(xor_rows) + pack(and_rows)
    d = struct.pack("<HHH", 0, 2, 1)
    d += struct.pack("<BBBBHHII", n, n, 2, 0, hotspot[0] * K, hotspot[1] * K, len(data), 6 + 16)
    return d + data


def colour_cur(img, hotspot):
    """A cursor file with a 32-bit image (alpha) and its AND mask; hotspot in
    1x pixels, stored at scale K."""
    w, h = img.size
    px = img.load()
    xor = b""
    and_rows = []
    for y in range(h - 1, -1, -1):
        bits = 0
        for x in range(w):
            r, g, b, a = px[x, y]
            xor += bytes([b, g, r, a])
            bits = (bits << 1) | (1 if a == 0 else 0)
        and_rows.append(bits.to_bytes(w // 8, "big"))
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + 4 * h, 0, 0, 0, 0)
    data = header + xor + b"".join(and_rows)
    d = struct.pack("<HHH", 0, 2, 1)
    d += struct.pack("<BBBBHHII", w, h, 0, 0, hotspot[0] * K, hotspot[1] * K, len(data), 6 + 16)
    return d + data


# ---------------------------------------------------------------- main

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "res")
    os.makedirs(out, exist_ok=True)

    def save(img, name, **kw):
        path = os.path.join(out, name)
        if name.endswith(".jpg"):
            img.convert("RGB").save(path, "JPEG", quality=95, subsampling=0, **kw)
        else:
            img.save(path, "PNG", optimize=True, **kw)

    global K
    save(app_icon(32), "form1_icon.png")
    save(app_icon(16).convert("RGB"), "form2_icon.png")
    for px in TRAY_ICON_SIZES:
        save(app_icon(px, square=True).convert("RGB"), "form2_icon_%d.png" % px)
    # Each window picture at 1x and, for screens with twice the pixels, at 2x
    # as NAME@2x.EXT: the same drawing in the same 1x coordinates.
    for K, suffix in ((1, ""), (2, "@2x")):
        def at(name):
            stem, ext = os.path.splitext(name)
            return stem + suffix + ext
        save(make_form1(), at("form1_back.png"))
        save(make_lit(PLAY_CIRCLE, "play", PLAY_LIT_AT, PLAY_LIT_SIZE), at("play_lit.png"))
        save(make_lit(STOP_CIRCLE, "stop", STOP_LIT_AT, STOP_LIT_SIZE), at("stop_lit.png"))
        save(make_voldot(), at("voldot.png"))
        save(make_skin("调频广播", False), at("tpgb1.jpg"))
        save(make_skin("调频广播", True), at("tpgb2.jpg"))
        save(make_skin("网络电台", False), at("wldt1.jpg"))
        save(make_skin("网络电台", True), at("wldt2.jpg"))
        save(make_msgform(), at("msgform_back.png"))
        save(make_form2(), at("form2_back.jpg"))
    K = 1

    # The program's icon for the desktop's menus, in the hicolor theme's layout.
    for px in ICON_SIZES:
        folder = os.path.join(out, "icons", "hicolor", "%dx%d" % (px, px), "apps")
        os.makedirs(folder, exist_ok=True)
        app_icon(px).save(os.path.join(folder, "org.lumo.Player.png"), "PNG", optimize=True)
    folder = os.path.join(out, "icons", "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "org.lumo.Player.svg"), "w") as f:
        f.write(app_icon_svg())

    # The cursors at 1x and, as NAME@2x.cur, at 2x: the same shape and hot spot
    # on a screen with twice the pixels.
    for K, suffix in ((1, ""), (2, "@2x")):
        hand = cursor_rgba(HAND, (0, 0, 0), (255, 255, 255))
        arrow = cursor_rgba(ARROW, NAVY_DEEP, (226, 248, 250))
        if K == 1:
            save(hand, "hand.png")
            save(arrow, "eqnormal.png")
        with open(os.path.join(out, "hand%s.cur" % suffix), "wb") as f:
            f.write(mono_cur(HAND, HAND_HOTSPOT))
        with open(os.path.join(out, "eqnormal%s.cur" % suffix), "wb") as f:
            f.write(colour_cur(arrow, ARROW_HOTSPOT))
    K = 1


if __name__ == "__main__":
    main()
