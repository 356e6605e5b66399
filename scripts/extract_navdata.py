#!/usr/bin/env python3
"""Cut a latitude/longitude box out of nav.dat and fix.dat.

Reads the full data sets (gzip-compressed or plain), keeps the two header lines with their
licence notice as they are, every record whose position lies inside the box, and the end line
"99", and writes plain nav.dat and fix.dat into the output folder. Lines are copied byte for byte.

    scripts/extract_navdata.py --source /usr/share/games/flightgear/Navaids \
        --out scenarios/navdata --lat 46.5 48.5 --lon -124 -121
"""

import argparse
import gzip
import pathlib
import sys

HEADER_LINES = 2
END_LINE = b"99"


def open_data(folder: pathlib.Path, name: str):
    for candidate in (folder / (name + ".gz"), folder / name):
        if candidate.is_file():
            return candidate, (gzip.open if candidate.suffix == ".gz" else open)(candidate, "rb")
    sys.exit(f"extract_navdata: neither {name}.gz nor {name} in {folder}")


def position(line: bytes, lat_field: int):
    fields = line.split()
    try:
        return float(fields[lat_field]), float(fields[lat_field + 1])
    except (IndexError, ValueError):
        return None


def extract(folder, name, lat_field, out_folder, box):
    source, stream = open_data(folder, name)
    (lat_min, lat_max), (lon_min, lon_max) = box
    kept = 0
    with stream, open(out_folder / name, "wb") as out:
        lines = iter(stream)
        for _ in range(HEADER_LINES):
            out.write(next(lines))
        line_end = b"\r\n"
        for line in lines:
            body = line.rstrip(b"\r\n")
            line_end = line[len(body):] or line_end
            if body.strip() == END_LINE:
                break
            pos = position(body, lat_field)
            if pos and lat_min <= pos[0] <= lat_max and lon_min <= pos[1] <= lon_max:
                out.write(line)
                kept += 1
        out.write(END_LINE + line_end)
    print(f"{source}: {kept} records kept")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=pathlib.Path, default=pathlib.Path("/usr/share/games/flightgear/Navaids"),
                        help="folder with nav.dat(.gz) and fix.dat(.gz)")
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("scenarios/navdata"))
    parser.add_argument("--lat", type=float, nargs=2, default=(46.5, 48.5), metavar=("MIN", "MAX"))
    parser.add_argument("--lon", type=float, nargs=2, default=(-124.0, -121.0), metavar=("MIN", "MAX"))
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    box = (tuple(args.lat), tuple(args.lon))
    extract(args.source, "nav.dat", 1, args.out, box)  # row code, then latitude
    extract(args.source, "fix.dat", 0, args.out, box)


if __name__ == "__main__":
    main()
