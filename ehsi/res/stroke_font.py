"""A small stroke font for the gauge artwork.

Letters are polylines on a grid 4 units wide and 6 units high (y grows downward), drawn
as stroked SVG paths, so the pictures do not depend on the fonts of the machine that
renders them. Only the characters the artwork uses are defined.
"""

GLYPH_WIDTH_UNITS = 4.0
GLYPH_HEIGHT_UNITS = 6.0

_O = [(1, 0), (3, 0), (4, 1), (4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0)]
_P = [(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)]

GLYPHS = {
    "A": [[(0, 6), (0, 2), (2, 0), (4, 2), (4, 6)], [(0, 3.5), (4, 3.5)]],
    "B": [[(0, 3), (3, 3), (4, 2), (4, 1), (3, 0), (0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3)]],
    "C": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5)]],
    "D": [[(0, 0), (2.5, 0), (4, 1.5), (4, 4.5), (2.5, 6), (0, 6), (0, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "F": [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3, 3)]],
    "G": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 3.5), (2.2, 3.5)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(1, 0), (3, 0)], [(2, 0), (2, 6)], [(1, 6), (3, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3), (4, 0), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [_O],
    "P": [_P],
    "R": [_P, [(2, 3), (4, 6)]],
    "S": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "U": [[(0, 0), (0, 5), (1, 6), (3, 6), (4, 5), (4, 0)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "W": [[(0, 0), (1, 6), (2, 3), (3, 6), (4, 0)]],
    "Y": [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
    "-": [[(0.5, 3), (3.5, 3)]],
    "0": [_O],
    "1": [[(0.8, 1.2), (2, 0), (2, 6)], [(0.8, 6), (3.2, 6)]],
    "2": [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2.2), (0, 6), (4, 6)]],
    "3": [[(0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (1.5, 3)],
          [(3, 3), (4, 4), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "4": [[(3, 6), (3, 0), (0, 4), (4, 4)]],
    "5": [[(4, 0), (0, 0), (0, 2.6), (3, 2.6), (4, 3.6), (4, 5), (3, 6), (1, 6), (0, 5)]],
    "6": [[(4, 1), (3, 0), (1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)]],
    "7": [[(0, 0), (4, 0), (1.5, 6)]],
    "8": [[(1, 3), (0, 2), (0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3), (1, 3), (0, 4), (0, 5),
           (1, 6), (3, 6), (4, 5), (4, 4), (3, 3)]],
    "9": [[(0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0), (0, 1), (0, 2), (1, 3), (4, 3)]],
}


def _num(value):
    text = f"{value:.3f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def glyph_path(char, left, top, width, height):
    """Path data for one character whose box is (left, top, width, height) in pixels."""
    if char == " ":
        return ""
    if char not in GLYPHS:
        raise ValueError(f"stroke font has no glyph for {char!r}")
    sx = width / GLYPH_WIDTH_UNITS
    sy = height / GLYPH_HEIGHT_UNITS
    parts = []
    for line in GLYPHS[char]:
        points = [f"{_num(left + x * sx)},{_num(top + y * sy)}" for x, y in line]
        parts.append("M" + " L".join(points))
    return " ".join(parts)


def row_path(text, left, top, width, height, gap):
    """Characters side by side, each width x height, gap pixels apart."""
    return " ".join(filter(None, (glyph_path(c, left + i * (width + gap), top, width, height)
                                  for i, c in enumerate(text))))


def row_width(text, width, gap):
    return len(text) * width + (len(text) - 1) * gap


def column_path(text, left, top, width, height, gap):
    """Characters stacked top to bottom, each width x height, gap pixels apart."""
    return " ".join(filter(None, (glyph_path(c, left, top + i * (height + gap), width, height)
                                  for i, c in enumerate(text))))


def column_height(text, height, gap):
    return len(text) * height + (len(text) - 1) * gap


def stroke(path_data, colour, stroke_width, ident=None):
    """An SVG path element that strokes the given path data."""
    ident_attr = f' id="{ident}"' if ident else ""
    return (f'<path{ident_attr} d="{path_data}" fill="none" stroke="{colour}" '
            f'stroke-width="{_num(stroke_width)}" stroke-linecap="round" stroke-linejoin="round"/>')
