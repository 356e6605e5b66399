#!/usr/bin/env python3
"""Writes the first version of the EHSI artwork as SVG files next to this script.

The SVG files are the sources that the build converts into bitmaps; edit them in Inkscape
from now on. This script only saves drawing the compass rose's 72 ticks, the stacked
legends and the bezel lettering by hand. Running it again overwrites the SVG files.

Conventions of every picture:
- pure black (#000000) is the transparent colour: it lets the layers below show;
- dark areas that must stay opaque use near-black (#080808 face, #010101 mask discs);
- coordinates are pixels; a pixel (x, y) covers x..x+1, y..y+1, so its centre is x+0.5.
"""

import math
import pathlib
import re
import sys

sys.dont_write_bytecode = True     # keep the source folder free of caches
import stroke_font as sf  # noqa: E402

HERE = pathlib.Path(__file__).resolve().parent

BLACK = "#000000"        # transparent
FACE = "#080808"         # opaque dark face
MASK = "#010101"         # sprite mask discs
WHITE = "#ffffff"
GREEN = "#00ff00"
CYAN = "#00ffff"
MAGENTA = "#ff00ff"
AMBER = "#ff8000"        # heading bug and middle marker
RED = "#ff0000"
BLUE = "#3070ff"
LEGEND = "#c8c8c8"       # unlit bezel lettering
LIT_GROUND = "#00a000"   # lit button ground
LIT_LEGEND = "#e0ffe0"   # lit button lettering


def svg(name, title, width, height, layers):
    """One picture: a pure black background layer and the given (label, content) layers."""
    groups = [f'  <g inkscape:groupmode="layer" id="background" inkscape:label="background (pure black = transparent)">\n'
              f'    <rect width="{width}" height="{height}" fill="{BLACK}"/>\n  </g>']
    for index, (label, content) in enumerate(layers):
        body = "\n".join("    " + line for line in content)
        groups.append(f'  <g inkscape:groupmode="layer" id="layer{index + 1}" inkscape:label="{label}">\n'
                      f'{body}\n  </g>')
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg"\n'
            '     xmlns:inkscape="http://www.inkscape.org/namespaces/inkscape"\n'
            f'     width="{width}" height="{height}" viewBox="0 0 {width} {height}">\n'
            f'  <title>{title}</title>\n' + "\n".join(groups) + '\n</svg>\n')
    (HERE / name).write_text(text, encoding="utf-8")


def rect(x, y, w, h, fill, extra=""):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{fill}" shape-rendering="crispEdges"{extra}/>'


def polygon(points, fill, crisp=False):
    pts = " ".join(f"{x:g},{y:g}" for x, y in points)
    mode = ' shape-rendering="crispEdges"' if crisp else ""
    return f'<polygon points="{pts}" fill="{fill}"{mode}/>'


def ring(cx, cy, r, colour, width):
    """A circle outline; a stroke from one pixel edge to another keeps some pixels fully lit."""
    return f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="none" stroke="{colour}" stroke-width="{width:g}"/>'


def line(x1, y1, x2, y2, colour, width, cap="butt", extra=""):
    return (f'<line x1="{x1:g}" y1="{y1:g}" x2="{x2:g}" y2="{y2:g}" stroke="{colour}" '
            f'stroke-width="{width:g}" stroke-linecap="{cap}"{extra}/>')


def polyline(points, colour, width):
    pts = " ".join(f"{x:g},{y:g}" for x, y in points)
    return (f'<polyline points="{pts}" fill="none" stroke="{colour}" stroke-width="{width:g}" '
            'stroke-linecap="round" stroke-linejoin="round"/>')


def column_legend(text, cx, y0, y1, colour, glyph_w, glyph_h, gap, stroke_w):
    """Letters stacked vertically, centred on x = cx and within pixel rows y0..y1."""
    top = (y0 + y1 + 1) / 2 - sf.column_height(text, glyph_h, gap) / 2
    return sf.stroke(sf.column_path(text, cx - glyph_w / 2, top, glyph_w, glyph_h, gap), colour, stroke_w)


def row_legend(text, x0, x1, cy, colour, glyph_w, glyph_h, gap, stroke_w):
    """Letters side by side, centred within pixel columns x0..x1 and on y = cy."""
    left = (x0 + x1 + 1) / 2 - sf.row_width(text, glyph_w, gap) / 2
    return sf.stroke(sf.row_path(text, left, cy - glyph_h / 2, glyph_w, glyph_h, gap), colour, stroke_w)


# ---------------------------------------------------------------- bezel, 325 x 325

OUTER_CUT = 34                     # corner cut of the outer octagon
FACE_BOX = (12, 12, 312, 312)      # the face inside the frame: x 12..311, y 12..311
FACE_CUT = 27
FACE_CENTRE = (164.5, 165.5)       # centre of face pixel 164, 165

# Button legends: (name, lettering, pixel box of the legend, pixel box the lettering keeps to).
# The lettering keeps inside both the legend's box and the button's mouse area.
LEGENDS = [
    ("NAV", "NAV", (0, 56, 11, 95), (0, 57, 11, 94)),
    ("MAP", "MAP", (0, 127, 11, 166), (0, 127, 11, 166)),
    ("BRG", "BRG", (0, 196, 11, 235), (0, 198, 11, 235)),
    ("VUE", "VUE", (312, 55, 324, 93), (312, 57, 323, 93)),
    ("UP", None, (312, 125, 324, 164), (312, 125, 324, 164)),
    ("DOWN", None, (312, 196, 324, 235), (312, 196, 324, 235)),
    ("SHFT", "SHFT", (67, 312, 105, 324), (69, 312, 104, 322)),
    ("SYNC", "SYNC", (150, 312, 187, 324), (150, 312, 183, 322)),
    ("A-B", "A-B", (231, 312, 267, 324), (232, 312, 267, 322)),
]

COURSE_KNOB = (25, 280, 14)        # centre x, y and radius, inside the area 10, 265, 30 x 30
HEADING_KNOB = (297.5, 277.5, 16)  # inside the area 280, 260, 35 x 35


def octagon(x0, y0, x1, y1, cut):
    return [(x0 + cut, y0), (x1 - cut, y0), (x1, y0 + cut), (x1, y1 - cut),
            (x1 - cut, y1), (x0 + cut, y1), (x0, y1 - cut), (x0, y0 + cut)]


def frame_layer():
    out = ['<defs>',
           '  <linearGradient id="frameShade" x1="0" y1="0" x2="0" y2="1">',
           '    <stop offset="0" stop-color="#8a8d92"/>',
           '    <stop offset="1" stop-color="#55575b"/>',
           '  </linearGradient>',
           '  <radialGradient id="knobCap" cx="0.4" cy="0.35" r="0.75">',
           '    <stop offset="0" stop-color="#a4a6aa"/>',
           '    <stop offset="1" stop-color="#3c3d40"/>',
           '  </radialGradient>',
           '</defs>']
    outer = octagon(0, 0, 325, 325, OUTER_CUT)
    out.append(polygon(outer, "url(#frameShade)"))
    pts = " ".join(f"{x:g},{y:g}" for x, y in octagon(0.75, 0.75, 324.25, 324.25, OUTER_CUT - 0.3))
    out.append(f'<polygon points="{pts}" fill="none" stroke="#2e2f31" stroke-width="1.5"/>')
    inner = octagon(*FACE_BOX, FACE_CUT)
    pts = " ".join(f"{x:g},{y:g}" for x, y in octagon(FACE_BOX[0] - 1, FACE_BOX[1] - 1,
                                                      FACE_BOX[2] + 1, FACE_BOX[3] + 1, FACE_CUT + 0.4))
    out.append(f'<polygon points="{pts}" fill="none" stroke="#b4b6ba" stroke-width="1"/>')
    out.append(polygon(inner, FACE))
    return out


def legend_layer(lit):
    colour = LIT_LEGEND if lit else LEGEND
    out = []
    for name, text, box, keep in LEGENDS:
        if lit:
            x0, y0, x1, y1 = box
            # the ground stays one pixel clear of the bitmap's outer edge
            x0, y0 = max(x0, 1), max(y0, 1)
            x1, y1 = min(x1, 323), min(y1, 323)
            out.append(f'<rect id="lit{name}" x="{x0}" y="{y0}" width="{x1 - x0 + 1}" height="{y1 - y0 + 1}" '
                       f'rx="2" fill="{LIT_GROUND}"/>')
        kx0, ky0, kx1, ky1 = keep
        cx, cy = (kx0 + kx1 + 1) / 2, (ky0 + ky1 + 1) / 2
        if name in ("UP", "DOWN"):
            direction = -1 if name == "UP" else 1
            tip = cy + direction * 13
            base = cy + direction * 5
            out.append(polygon([(cx, tip), (cx - 4.5, base), (cx + 4.5, base)], colour))
            out.append(line(cx, base, cx, cy - direction * 12, colour, 1.6))
        elif kx1 - kx0 < 15:     # an edge strip: letters stacked
            out.append(column_legend(text, cx, ky0 + 1, ky1 - 1, colour, 6.5, 9, 3.5, 1.4))
        else:
            out.append(row_legend(text, kx0 + 1, kx1 - 1, cy - 0.5, colour, 5.5, 8, 3, 1.3))
    return out


def knob(cx, cy, r):
    out = [f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="#26272a"/>']
    for k in range(30):
        a = math.radians(k * 12)
        out.append(line(cx + (r - 2.6) * math.sin(a), cy - (r - 2.6) * math.cos(a),
                        cx + (r - 0.6) * math.sin(a), cy - (r - 0.6) * math.cos(a), "#6a6c70", 1.2))
    out.append(f'<circle cx="{cx:g}" cy="{cy:g}" r="{r - 3.2:g}" fill="url(#knobCap)"/>')
    return out


def knob_layer():
    out = knob(*COURSE_KNOB)
    cx, cy, _ = COURSE_KNOB
    out.append(line(cx, cy - 8, cx, cy + 8, WHITE, 2.2))        # the course pointer: a cross
    out.append(line(cx - 6, cy - 3, cx + 6, cy - 3, WHITE, 2.2))
    out += knob(*HEADING_KNOB)
    cx, cy, _ = HEADING_KNOB
    # the heading bug: two blocks on a common foot, with the notch between them
    out.append(polygon([(cx - 7, cy - 5), (cx - 2, cy - 5), (cx - 2, cy), (cx, cy - 2.5), (cx + 2, cy),
                        (cx + 2, cy - 5), (cx + 7, cy - 5), (cx + 7, cy + 4), (cx - 7, cy + 4)], WHITE))
    return out


def top_legend():
    return [row_legend("ORVANE", 120, 204, 6, LEGEND, 5, 7, 3, 1.2)]


def face_marks_layer():
    out = []
    # heading index: pixels x 162..166, y 29..35
    out.append(polygon([(162, 29), (167, 29), (164.5, 36)], WHITE))
    # aircraft symbol: pixels x 154..173, y 155..172
    out.append(rect(163, 155, 2, 18, WHITE))
    out.append(rect(154, 161, 20, 2, WHITE))
    out.append(polygon([(163, 158), (165, 158), (166, 161), (162, 161)], WHITE))
    out.append(rect(159, 171, 10, 2, WHITE))
    # 45 degree marks outside the card
    cx, cy = FACE_CENTRE
    for deg in (45, 135, 225, 315):
        a = math.radians(deg)
        out.append(line(cx + 125 * math.sin(a), cy - 125 * math.cos(a),
                        cx + 132 * math.sin(a), cy - 132 * math.cos(a), WHITE, 2))
    # lower deviation scale along y 295..307, centred on row 301
    for x in (103, 133, 191, 219):
        out.append(ring(x + 0.5, 301.5, 3, WHITE, 2))
    out.append(ring(164.5, 301.5, 5.5, WHITE, 2))
    return out


def bezels():
    common = [("frame and face", frame_layer()), ("knobs", knob_layer()),
              ("face marks", face_marks_layer()), ("top legend", top_legend())]
    svg("bezel.svg", "EHSI bezel, unlit", 325, 325, common + [("button legends", legend_layer(False))])
    svg("bezel_lit.svg", "EHSI bezel with lit button legends", 325, 325,
        common + [("lit button legends", legend_layer(True))])


# ---------------------------------------------------------------- compass card and masks

ROSE_CENTRE = 127.5      # centre of pixel 127
ROSE_RADIUS = 121
ROSE_LABELS = ["N", "3", "6", "E", "12", "15", "S", "21", "24", "W", "30", "33"]


def compass_card():
    c = ROSE_CENTRE
    ticks = []
    for k in range(72):
        long_tick = k % 2 == 0
        inner = ROSE_RADIUS - (12 if long_tick else 7)
        ticks.append(line(c, c - ROSE_RADIUS, c, c - inner, WHITE, 2 if long_tick else 1.5,
                          extra=f' transform="rotate({k * 5} {c} {c})"'))
    labels = []
    for k, text in enumerate(ROSE_LABELS):
        cardinal = text in "NESW"
        w, h, width = (10, 14, 2.2) if cardinal else (7, 12, 1.8)
        top = c - ROSE_RADIUS + 17
        path = sf.row_path(text, c - sf.row_width(text, w, 3) / 2, top, w, h, 3)
        labels.append(f'<g transform="rotate({k * 30} {c} {c})">{sf.stroke(path, WHITE, width)}</g>')
    svg("compass_card.svg", "Compass rose, N up", 256, 256, [("ticks", ticks), ("labels", labels)])


def mask(name, title, width, height, cx, cy, r):
    disc = [f'<circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="{MASK}"/>']
    svg(name, title, width, height, [("disc", disc)])


# ---------------------------------------------------------------- pointers

def course_pointer():
    head = polygon([(61, 1), (72, 16), (64, 16), (64, 25), (72, 25), (72, 31), (64, 31), (64, 44),
                    (58, 44), (58, 31), (50, 31), (50, 25), (58, 25), (58, 16), (50, 16)], GREEN)
    tail = rect(58, 187, 6, 26, GREEN)
    dots = [ring(x + 0.5, 115.5, 3.5, WHITE, 2) for x in (61 - 52, 61 - 26, 61 + 27, 61 + 51)]
    svg("course_pointer.svg", "Course pointer, pointing up, pivot 61, 115", 125, 214,
        [("pointer", [head, tail]), ("deviation dots", dots)])


def heading_bug():
    blocks = [rect(0, 1, 11, 13, AMBER), rect(0, 19, 11, 13, AMBER)]
    svg("heading_bug.svg", "Heading bug, pivot -115, 16", 12, 33, [("bug", blocks)])


def deviation_bar():
    svg("deviation_bar.svg", "Course deviation bar", 256, 256, [("bar", [rect(125, 60, 6, 136, GREEN)])])


def bearing_pointers():
    y = 21.5
    one = [line(3, y, 44, y, CYAN, 3),
           line(212, y, 249, y, CYAN, 3),
           polyline([(233, 7.5), (251, y), (233, 35.5)], CYAN, 3)]
    svg("bearing_pointer_1.svg", "Bearing pointer 1, pointing right, pivot 127, 21", 255, 43,
        [("pointer", one)])
    two = [line(3, y - 4, 40, y - 4, MAGENTA, 2), line(3, y + 4, 40, y + 4, MAGENTA, 2),
           line(2, y - 5, 2, y + 5, MAGENTA, 2),
           line(196, y - 4, 226, y - 4, MAGENTA, 2), line(196, y + 4, 226, y + 4, MAGENTA, 2),
           polyline([(219, 4), (238, y), (219, 39)], MAGENTA, 2),
           polyline([(217, 11), (229, y), (217, 32)], MAGENTA, 2)]
    svg("bearing_pointer_2.svg", "Bearing pointer 2, pointing right, pivot 120, 21", 241, 43,
        [("pointer", two)])


# ---------------------------------------------------------------- glideslope

def glideslope():
    rings = [ring(11, 57.5 + dy, 3, WHITE, 2) for dy in (-52, -26, 26, 52)]
    rings.append(ring(11, 57.5, 5, WHITE, 2))
    svg("glideslope_scale.svg", "Glideslope scale", 22, 114, [("scale", rings)])
    cross = [line(1.5, 1.5, 20.5, 112.5, RED, 2, "round"), line(20.5, 1.5, 1.5, 112.5, RED, 2, "round")]
    svg("glideslope_scale_crossed.svg", "Glideslope scale, flagged", 22, 114,
        [("scale", rings), ("red cross", cross)])
    svg("glideslope_pointer.svg", "Glideslope pointer", 21, 7, [("bar", [rect(0, 0, 21, 7, GREEN)])])


# ---------------------------------------------------------------- annunciators

def source_legends():
    """The source annunciator's legends in the order of its images: the gauge's legend table."""
    table = (HERE.parent / "structure.h").read_text(encoding="utf-8")
    rows = re.search(r"#define EHSI_SOURCE_LEGEND_ROWS\(X\)(.*)", table)
    if rows is None:
        sys.exit("generate_svg.py: no EHSI_SOURCE_LEGEND_ROWS in " + str(HERE.parent / "structure.h"))
    return re.findall(r"X\((\w+)\)", rows.group(1))


SOURCES = [(f"source_{legend.lower()}.svg", legend) for legend in source_legends()]


def annunciators():
    svg("shift_annunciator.svg", "SHFT latch", 10, 10,
        [("halves", [rect(0, 0, 10, 5, GREEN), rect(0, 5, 10, 5, MAGENTA)])])
    for name, text in SOURCES:
        svg(name, f"Navigation source {text}", 14, 60,
            [("legend", [column_legend(text, 7, 0, 59, GREEN, 8, 11.5, 3, 1.6)])])
    for name, text, colour in (("marker_om.svg", "OM", BLUE), ("marker_mm.svg", "MM", AMBER),
                               ("marker_im.svg", "IM", WHITE)):
        svg(name, f"Marker {text}", 40, 20, [("legend", [row_legend(text, 0, 39, 10, colour, 9, 12, 4, 2)])])
    svg("lateral_deviation_bar.svg", "Lateral deviation bar", 7, 21, [("bar", [rect(0, 0, 7, 21, GREEN)])])
    svg("to_indicator.svg", "TO", 16, 44, [("triangle", [polygon([(8, 3), (14, 19), (2, 19)], WHITE)])])
    svg("from_indicator.svg", "FROM", 16, 44, [("triangle", [polygon([(2, 25), (14, 25), (8, 41)], WHITE)])])
    svg("auto_course.svg", "AUTO", 11, 61, [("legend", [column_legend("AUTO", 5.5, 0, 60, WHITE, 7, 11.5, 3, 1.5)])])
    lnav = [row_legend("LNAV", 0, 49, 8, GREEN, 7, 10, 3, 1.5)]
    cross = [line(1, 1, 49, 15, RED, 1.6, "round"), line(49, 1, 1, 15, RED, 1.6, "round")]
    svg("lnav_lost.svg", "LNAV, flagged", 50, 16, [("legend", lnav), ("red cross", cross)])
    cross = [line(0.5, 0.5, 123.5, 19.5, RED, 2.5, "round"), line(123.5, 0.5, 0.5, 19.5, RED, 2.5, "round")]
    svg("no_signal_cross.svg", "No signal cross over the lower deviation scale", 124, 20, [("red cross", cross)])


def main():
    bezels()
    compass_card()
    mask("compass_card_mask.svg", "Compass card mask: disc centred on pixel 123, 126", 254, 256, 123.5, 126.5, 122.5)
    mask("deviation_bar_mask.svg", "Deviation bar mask: disc centred on pixel 128, 128", 256, 256, 128.5, 128.5, 91)
    course_pointer()
    heading_bug()
    deviation_bar()
    bearing_pointers()
    glideslope()
    annunciators()
    return 0


if __name__ == "__main__":
    sys.exit(main())
