#!/usr/bin/env python3
"""Converts one SVG picture into an 8-bit palettised Windows BMP.

    svg2bmp.py --size WIDTHxHEIGHT [--rsvg PATH] input.svg output.bmp

The SVG is rendered at its own size by rsvg-convert, composited over pure black (so
whatever the picture leaves transparent becomes the transparent colour of the gauges),
and reduced to at most 256 colours: the most frequent exact colours are kept exactly,
so the key colours survive anti-aliasing, and every other colour becomes the nearest
palette entry (the last entries are averages of those other colours). The result is a BITMAPFILEHEADER, a 40-byte BITMAPINFOHEADER, the palette and
bottom-up rows of 8-bit indices padded to 4 bytes.

Any failure prints a message naming the input file and exits with status 1; no output
file is left behind then, not even one from an earlier run.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
MAX_PALETTE = 256
EXACT_SLOTS = 192                # kept exactly when a picture has more colours than fit
BMP_FILE_HEADER_SIZE = 14
BMP_INFO_HEADER_SIZE = 40
PIXELS_PER_METRE = 2835          # 72 dpi


class ConversionError(Exception):
    pass


def render_png(rsvg, svg_path):
    """The SVG rendered at its own size, as PNG bytes."""
    if not os.path.isfile(svg_path):
        raise ConversionError("no such file")
    try:
        result = subprocess.run([rsvg, "--format=png", svg_path], capture_output=True, check=False)
    except OSError as error:
        raise ConversionError(f"cannot run {rsvg}: {error.strerror}") from error
    if result.returncode != 0 or not result.stdout:
        detail = result.stderr.decode("utf-8", "replace").strip() or f"exit status {result.returncode}"
        raise ConversionError(f"rsvg-convert failed: {detail}")
    return result.stdout


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """(width, height, rows) where each row is a bytes object of RGBA pixels."""
    if not data.startswith(PNG_SIGNATURE):
        raise ConversionError("renderer output is not a PNG")
    pos = len(PNG_SIGNATURE)
    header = None
    idat = []
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc_bytes = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise ConversionError("truncated PNG chunk")
        if zlib.crc32(kind + body) != struct.unpack(">I", crc_bytes)[0]:
            raise ConversionError(f"bad CRC in PNG chunk {kind!r}")
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if header is None:
        raise ConversionError("PNG without IHDR")
    width, height, depth, colour_type, _, _, interlace = header
    channels = {6: 4, 2: 3}.get(colour_type)
    if depth != 8 or channels is None or interlace != 0:
        raise ConversionError(f"unsupported PNG format (depth {depth}, colour type {colour_type}, "
                              f"interlace {interlace})")
    try:
        raw = zlib.decompress(b"".join(idat))
    except zlib.error as error:
        raise ConversionError(f"corrupt PNG data: {error}") from error
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ConversionError("PNG data has the wrong length")
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                up_left = previous[i - channels] if i >= channels else 0
                line[i] = (line[i] + _paeth(left, previous[i], up_left)) & 0xFF
        elif kind != 0:
            raise ConversionError(f"bad PNG filter type {kind} in row {y}")
        if channels == 3:
            rgba = bytearray(width * 4)
            rgba[0::4], rgba[1::4], rgba[2::4] = line[0::3], line[1::3], line[2::3]
            rgba[3::4] = b"\xff" * width
            rows.append(bytes(rgba))
        else:
            rows.append(bytes(line))
        previous = line
    return width, height, rows


def over_black(rows):
    """Rows of (r, g, b) tuples: each RGBA pixel composited over pure black."""
    result = []
    for row in rows:
        pixels = []
        for i in range(0, len(row), 4):
            r, g, b, a = row[i], row[i + 1], row[i + 2], row[i + 3]
            if a == 255:
                pixels.append((r, g, b))
            else:
                pixels.append(((r * a + 127) // 255, (g * a + 127) // 255, (b * a + 127) // 255))
        result.append(pixels)
    return result


def _median_cut(weighted, boxes_wanted):
    """Representative colours of `weighted` [(colour, count)]: one per box of a median cut."""
    boxes = [weighted]
    while len(boxes) < boxes_wanted:
        # split the box whose widest channel is widest, weighted by its pixel count
        def spread(box):
            widest = max(max(c[ch] for c, _ in box) - min(c[ch] for c, _ in box) for ch in range(3))
            return widest * sum(n for _, n in box)
        candidates = [box for box in boxes if len(box) > 1]
        if not candidates:
            break
        box = max(candidates, key=spread)
        boxes.remove(box)
        channel = max(range(3), key=lambda ch: max(c[ch] for c, _ in box) - min(c[ch] for c, _ in box))
        box = sorted(box, key=lambda item: (item[0][channel], item[0]))
        total, running, cut = sum(n for _, n in box), 0, 1
        for i, (_, n) in enumerate(box[:-1]):
            running += n
            cut = i + 1
            if 2 * running >= total:
                break
        boxes += [box[:cut], box[cut:]]
    result = []
    for box in boxes:
        total = sum(n for _, n in box)
        result.append(tuple((sum(c[ch] * n for c, n in box) + total // 2) // total for ch in range(3)))
    return result


def build_palette(pixel_rows):
    """(palette, index of each colour).

    A picture of at most 256 colours keeps them all. Otherwise the most frequent colours
    (EXACT_SLOTS of them) are kept exactly, the remaining slots get the average colours of a
    median cut of all the others, and every colour not kept becomes the nearest entry.
    """
    counts = {}
    for row in pixel_rows:
        for colour in row:
            counts[colour] = counts.get(colour, 0) + 1
    ranked = sorted(counts, key=lambda colour: (-counts[colour], colour))
    if len(ranked) <= MAX_PALETTE:
        return ranked, {colour: i for i, colour in enumerate(ranked)}
    palette = ranked[:EXACT_SLOTS]
    kept = set(palette)
    for colour in _median_cut([(c, counts[c]) for c in ranked[EXACT_SLOTS:]], MAX_PALETTE - EXACT_SLOTS):
        if colour not in kept:
            kept.add(colour)
            palette.append(colour)
    index = {colour: i for i, colour in enumerate(palette[:EXACT_SLOTS])}
    for colour in ranked[EXACT_SLOTS:]:
        r, g, b = colour
        index[colour] = min(range(len(palette)), key=lambda i: ((palette[i][0] - r) ** 2 + (palette[i][1] - g) ** 2
                                                              + (palette[i][2] - b) ** 2, i))
    # a median-cut colour that no pixel ended up using is dropped, so the palette is all used
    used = sorted(set(index.values()))
    renumber = {old: new for new, old in enumerate(used)}
    return [palette[i] for i in used], {colour: renumber[i] for colour, i in index.items()}


def encode_bmp(width, height, palette, index, pixel_rows):
    row_size = (width + 3) & ~3
    pixel_offset = BMP_FILE_HEADER_SIZE + BMP_INFO_HEADER_SIZE + 4 * len(palette)
    image_size = row_size * height
    out = bytearray()
    out += struct.pack("<2sIHHI", b"BM", pixel_offset + image_size, 0, 0, pixel_offset)
    out += struct.pack("<IiiHHIIiiII", BMP_INFO_HEADER_SIZE, width, height, 1, 8, 0, image_size,
                       PIXELS_PER_METRE, PIXELS_PER_METRE, len(palette), 0)
    for r, g, b in palette:
        out += bytes((b, g, r, 0))
    padding = bytes(row_size - width)
    for row in reversed(pixel_rows):
        out += bytes(index[colour] for colour in row) + padding
    return bytes(out)


def parse_size(text):
    try:
        width, height = (int(part) for part in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError(f"size must be WIDTHxHEIGHT, not {text!r}") from None
    if width <= 0 or height <= 0:
        raise argparse.ArgumentTypeError(f"size must be positive, not {text!r}")
    return width, height


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def convert(svg_path, bmp_path, size, rsvg):
    width, height, rows = decode_png(render_png(rsvg, svg_path))
    if (width, height) != size:
        raise ConversionError(f"picture is {width} x {height} pixels, expected {size[0]} x {size[1]}")
    pixels = over_black(rows)
    palette, index = build_palette(pixels)
    data = encode_bmp(width, height, palette, index, pixels)
    directory = os.path.dirname(os.path.abspath(bmp_path))
    os.makedirs(directory, exist_ok=True)
    handle, temporary = tempfile.mkstemp(dir=directory, suffix=".tmp")
    try:
        with os.fdopen(handle, "wb") as stream:
            stream.write(data)
        # mkstemp makes the file private (0600); the bitmap gets the mode any new file gets.
        os.chmod(temporary, 0o666 & ~current_umask())
        os.replace(temporary, bmp_path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description="Convert an SVG picture into an 8-bit BMP.")
    parser.add_argument("--size", type=parse_size, required=True, help="expected size, WIDTHxHEIGHT")
    parser.add_argument("--rsvg", default=shutil.which("rsvg-convert") or "rsvg-convert",
                        help="the rsvg-convert program")
    parser.add_argument("svg")
    parser.add_argument("bmp")
    args = parser.parse_args(argv)
    try:
        convert(args.svg, args.bmp, args.size, args.rsvg)
    except (ConversionError, OSError) as error:
        detail = error.strerror if isinstance(error, OSError) and error.strerror else error
        print(f"svg2bmp: {args.svg}: {detail}", file=sys.stderr)
        if os.path.isfile(args.bmp):
            os.remove(args.bmp)       # never leave a picture of an older source behind
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
