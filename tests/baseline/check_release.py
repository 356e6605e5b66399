#!/usr/bin/env python3
"""The release as a panel builder gets it.

  check_release.py gau VERSION WRESTOOL FILE.gau...
      each .gau is stripped (no COFF symbols, no debug sections) and carries a version resource
      with the project's version, a description, its own file name and the product's name, read
      back here from the file's bytes (wrestool takes the resource out, this script parses it)
  check_release.py package VERSION SOURCE_DIR GAUGES_DIR
      scripts/package.sh writes the zip with exactly what it promises, its sums right and the
      .gau files as built; and fails, writing nothing, where it cannot write

Exits 1 naming what is wrong.
"""
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import zipfile

PRODUCT = "Orvane EHSI"
DESCRIPTIONS = {"orvane_ehsi": "Orvane EHSI panel gauge for Flight Simulator 2002",
                "tovrel": "Tovrel level-off range gauge for Flight Simulator 2002"}
problems = []


def problem(text):
    problems.append(text)
    print(text)


def pe_sections(data, path):
    if data[:2] != b"MZ":
        problem(f"{path}: not a PE file")
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        problem(f"{path}: no PE signature")
        return None
    machine, count, _, symbols_at, symbols, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    if machine != 0x14C:
        problem(f"{path}: machine {machine:#x}, not i386")
    if symbols_at != 0 or symbols != 0:
        problem(f"{path}: {symbols} COFF symbols at {symbols_at:#x}: not stripped")
    names = []
    table = pe + 24 + optional_size
    for i in range(count):
        names.append(data[table + 40 * i:table + 40 * i + 8].rstrip(b"\0").decode("latin-1"))
    return names


def utf16z(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def align4(at):
    return (at + 3) & ~3


def version_blocks(data, at, end, path, out):
    """Walks the VS_VERSIONINFO tree: every String's key and value into out, the fixed part too."""
    while at + 6 <= end:
        length, value_length, kind = struct.unpack_from("<HHH", data, at)
        if length == 0:
            break
        key, value_at = utf16z(data, at + 6)
        value_at = align4(value_at)
        block_end = at + length
        if key == "VS_VERSION_INFO":
            out["fixed"] = struct.unpack_from("<13I", data, value_at)
            version_blocks(data, align4(value_at + value_length), block_end, path, out)
        elif key in ("StringFileInfo", "VarFileInfo") or (len(key) == 8 and re.fullmatch("[0-9A-Fa-f]{8}", key)):
            if key == "VarFileInfo":
                out["translation"] = data[value_at:block_end]
            version_blocks(data, value_at if key != "VarFileInfo" else block_end, block_end, path, out)
        else:
            text = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0") if kind == 1 else None
            if text is not None:
                out.setdefault("strings", {})[key] = text
        at = align4(block_end)


def gau(version, wrestool, files):
    major, minor, patch = (version.split(".") + ["0", "0"])[:3]
    expected_fixed = ((int(major) << 16) | int(minor), (int(patch) << 16))
    for path in files:
        name = os.path.basename(path)[:-len(".gau")]
        with open(path, "rb") as f:
            data = f.read()
        sections = pe_sections(data, path)
        if sections is None:
            continue
        debug = [s for s in sections if s.startswith(".debug") or s.startswith("/")]
        if debug:
            problem(f"{path}: debug sections {debug}")
        raw = subprocess.run([wrestool, "-x", "--raw", "--type=16", path], capture_output=True)
        if raw.returncode != 0 or not raw.stdout:
            problem(f"{path}: no version resource ({raw.stderr.decode().strip()})")
            continue
        info = {}
        version_blocks(raw.stdout, 0, len(raw.stdout), path, info)
        fixed = info.get("fixed")
        if not fixed or fixed[0] != 0xFEEF04BD:
            problem(f"{path}: the version resource has no VS_FIXEDFILEINFO")
        else:
            if (fixed[2], fixed[3]) != expected_fixed or (fixed[4], fixed[5]) != expected_fixed:
                problem(f"{path}: fixed file and product versions {fixed[2]:#x} {fixed[3]:#x} {fixed[4]:#x} {fixed[5]:#x}, "
                        f"not {version}")
            if fixed[9] != 2:  # VFT_DLL
                problem(f"{path}: file type {fixed[9]}, not a DLL")
        expected = {"FileVersion": version, "ProductVersion": version, "OriginalFilename": f"{name}.gau",
                    "ProductName": PRODUCT, "FileDescription": DESCRIPTIONS.get(name, "?")}
        strings = info.get("strings", {})
        for key, value in expected.items():
            if strings.get(key) != value:
                problem(f"{path}: {key} is {strings.get(key)!r}, not {value!r}")
        if not problems:
            print(f"{path}: stripped, sections {sections}, version resource {strings}")


def package(version, source_dir, gauges_dir):
    script = os.path.join(source_dir, "scripts", "package.sh")
    name = f"orvane-ehsi-{version}"
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "dist")
        result = subprocess.run([script, "--out", out], capture_output=True, text=True)
        if result.returncode != 0:
            problem(f"package.sh failed ({result.returncode}): {result.stderr[-2000:]}")
            return
        path = os.path.join(out, f"{name}.zip")
        if result.stdout.strip().splitlines()[-1:] != [path]:
            problem(f"package.sh names {result.stdout.strip()!r}, not {path}")
        with open(os.path.join(source_dir, "docs", "ehsi-guide.md"), encoding="utf-8") as f:
            pictures = sorted(set(re.findall(r"\]\((pictures/[^)]+)\)", f.read())))
        if not pictures:
            problem("the guide shows no picture")
        expected = {f"{name}/{p}" for p in ["orvane_ehsi.gau", "tovrel.gau", "INSTALL.txt", "SHA256SUMS",
                                            "docs/ehsi-guide.md"] + [f"docs/{p}" for p in pictures]}
        with zipfile.ZipFile(path) as z:
            files = {i.filename for i in z.infolist() if not i.filename.endswith("/")}
            if files != expected:
                problem(f"the zip holds {sorted(files - expected)} more and {sorted(expected - files)} less than it should")
            contents = {f: z.read(f) for f in files}
        for module in ("orvane_ehsi", "tovrel"):
            with open(os.path.join(gauges_dir, f"{module}.gau"), "rb") as f:
                if contents.get(f"{name}/{module}.gau") != f.read():
                    problem(f"the zip's {module}.gau is not the one built")
        sums = {}
        for line in contents.get(f"{name}/SHA256SUMS", b"").decode().splitlines():
            digest, file = line.split(maxsplit=1)
            sums[file.lstrip("*")] = digest
        listed = {f"{name}/{f}" for f in sums}
        if listed != expected - {f"{name}/SHA256SUMS"}:
            problem(f"SHA256SUMS lists {sorted(listed)}")
        for file, digest in sums.items():
            actual = hashlib.sha256(contents.get(f"{name}/{file}", b"")).hexdigest()
            if actual != digest:
                problem(f"SHA256SUMS says {digest} for {file}, its sum is {actual}")
        install = contents.get(f"{name}/INSTALL.txt", b"").decode("latin-1")
        if install.count("\r\n") != install.count("\n") or not install:
            problem("INSTALL.txt does not end every line with CR LF, as Notepad needs")
        for needed in ("Gauges", "[Window Titles]", "orvane_ehsi!ehsi", "tovrel!Tovrel", "GLASS GAUGE", version):
            if needed not in install:
                problem(f"INSTALL.txt does not say {needed!r}")
        # A step that fails: the output folder cannot be made. The script fails and writes nothing.
        blocker = os.path.join(work, "a-file")
        open(blocker, "w").close()
        result = subprocess.run([script, "--out", os.path.join(blocker, "dist")], capture_output=True, text=True)
        if result.returncode == 0:
            problem("package.sh succeeded with an output folder it cannot make")
        elif "package:" not in result.stderr:
            problem(f"package.sh failed without saying why: {result.stderr[-500:]}")
    if not problems:
        print(f"{name}.zip: {len(expected)} files, sums right, the .gau files as built")


def main(argv):
    if len(argv) >= 5 and argv[1] == "gau":
        gau(argv[2], argv[3], argv[4:])
    elif len(argv) == 5 and argv[1] == "package":
        package(argv[2], argv[3], argv[4])
    else:
        print(__doc__)
        return 2
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
