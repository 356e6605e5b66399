#!/usr/bin/env python3
"""Checks that the modules keep to the i686 baseline and fly alike wherever they run.

  check_baseline.py disassembly OBJDUMP FILE...
      no MMX or SSE register or instruction in the code of any FILE
  check_baseline.py precision HOST MODULE
      the host's flight gives the same output at x87 precision 24, 53 and 64, and at 24 with the
      inexact exception unmasked (a flag the module leaves raised would trap)
  check_baseline.py emulated QEMU HOST MODULE
      the flight on an emulated Pentium II (no SSE) gives what it gives on this machine
  check_baseline.py wine WINE HOST_EXE GAU LINUX_HOST SO
      under Wine, a caller at 24-bit precision in the German_Germany.1252 locale sees what a plain
      caller sees, and that is what the .so shows on Linux

  check_baseline.py imports OBJDUMP FILE...
      no FILE imports a routine of the C runtime's formatting or locale (the modules build their
      texts themselves, so that another add-on's locale cannot change them) nor an allocator

Exits 1 naming what differs or what was found, 0 when all is well.
"""
import re
import subprocess
import sys

# Registers and the instructions that need more than a Pentium Pro: MMX, SSE to AVX (every one
# names an mm, xmm, ymm or zmm register, but for these), SSE3's fisttp, and the later integer ones.
REGISTER = re.compile(r"%(?:x|y|z)?mm\d+\b")
MNEMONICS = {
    "emms", "femms", "ldmxcsr", "stmxcsr", "sfence", "lfence", "mfence", "clflush", "clflushopt",
    "movnti", "prefetchnta", "prefetcht0", "prefetcht1", "prefetcht2", "prefetchw", "fisttp",
    "fisttps", "fisttpl", "fisttpll", "popcnt", "lzcnt", "tzcnt", "movbe", "crc32", "fxsave", "fxrstor",
    "xsave", "xrstor", "rdrand", "rdseed",
}
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(?:[0-9a-f]{2} )+\s*([a-z][a-z0-9.]*)\s*(.*)$")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def disassembly(objdump, files):
    bad = 0
    for path in files:
        result = run([objdump, "-d", "--no-show-raw-insn", path])
        if result.returncode != 0:
            print(f"{path}: {objdump} failed: {result.stderr.strip()}")
            return 1
        instructions = 0
        function = "?"
        found = []
        for line in result.stdout.splitlines():
            heading = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
            if heading:
                function = heading.group(1)
                continue
            m = re.match(r"^\s*([0-9a-f]+):\s+([a-z][a-z0-9.]*)\s*(.*)$", line)
            if not m:
                continue
            instructions += 1
            address, mnemonic, operands = m.groups()
            if mnemonic.split(".")[0] in MNEMONICS or REGISTER.search(operands):
                found.append(f"{path}: {address} in {function}: {mnemonic} {operands}".rstrip())
        if instructions == 0:
            print(f"{path}: no instruction disassembled")
            return 1
        for line in found[:20]:
            print(line)
        if len(found) > 20:
            print(f"{path}: ... {len(found) - 20} more")
        if found:
            print(f"{path}: {len(found)} of {instructions} instructions beyond the i686 baseline")
            bad += 1
        else:
            print(f"{path}: {instructions} instructions, all of the i686 baseline")
    return 1 if bad else 0


def flight(command, label, env=None):
    result = run(command, env=env, timeout=240)
    if result.returncode != 0 or not result.stdout.rstrip().endswith(" passes"):
        print(f"{label}: status {result.returncode}\n{result.stdout[-2000:]}{result.stderr[-2000:]}")
        return None
    return result


def same(first, second, label_first, label_second):
    if first == second:
        return True
    a, b = first.splitlines(), second.splitlines()
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            print(f"line {i + 1} differs:\n  {label_first}: {x}\n  {label_second}: {y}")
            break
    else:
        print(f"{label_first} has {len(a)} lines, {label_second} {len(b)}")
    return False


def precision(host, module):
    outputs = {}
    for name, options in (("53 bits", ["--x87", "53"]), ("24 bits", ["--x87", "24"]), ("64 bits", ["--x87", "64"]),
                          ("24 bits, trapping inexact results", ["--x87", "24", "--unmask"])):
        result = flight([host, module, *options], f"{module} at {name}")
        if result is None:
            return 1
        outputs[name] = result.stdout
    ok = all(same(outputs["53 bits"], outputs[name], "53 bits", name) for name in list(outputs)[1:])
    print(f"{module}: {outputs['53 bits'].count(chr(10))} lines, the same at 24, 53 and 64 bits and with inexact results trapping"
          if ok else f"{module}: differs")
    return 0 if ok else 1


def emulated(qemu, host, module):
    # At 64 bits, Linux's own setting: the module changes precision on every entry and back, and
    # the results come back exact. (qemu rounds a double loaded onto the x87 stack to the precision
    # control, which the processor never does; at 24 bits that would round the results the host
    # reads, not anything the module computes.)
    native = flight([host, module, "--x87", "64"], f"{module} on this machine")
    if native is None:
        return 1
    old = flight([qemu, "-cpu", "pentium2", host, module, "--x87", "64"], f"{module} on an emulated Pentium II")
    if old is None:
        return 1
    ok = same(native.stdout, old.stdout, "this machine", "Pentium II")
    print(f"{module}: the same flight on an emulated Pentium II" if ok else f"{module}: differs on a Pentium II")
    return 0 if ok else 1


def wine(wine_program, host_exe, gau, linux_host, so):
    plain = flight([wine_program, host_exe, gau], f"{gau} under Wine")
    if plain is None:
        return 1
    hostile = flight([wine_program, host_exe, gau, "--x87", "24", "--locale", "German_Germany.1252"],
                     f"{gau} under Wine at 24 bits in German_Germany.1252")
    if hostile is None:
        return 1
    # The locale must have taken: the C runtime itself now writes a decimal comma.
    if "formats 32.92 as 32,92" not in hostile.stderr:
        print(f"the locale did not take: {hostile.stderr.strip()}")
        return 1
    linux = flight([linux_host, so], f"{so} on Linux")
    if linux is None:
        return 1
    ok = same(plain.stdout, hostile.stdout, "plain caller", "24 bits, German locale")
    ok = same(plain.stdout, linux.stdout, ".gau under Wine", ".so on Linux") and ok
    print(f"{gau}: the same readouts for every caller, and as the .so" if ok else f"{gau}: differs")
    return 0 if ok else 1


# What the C runtime formats by, or reads the locale with, and the allocators. (msvcrt's vfprintf
# stays: MinGW's start-up code reports a failed relocation through it, and no text of ours.)
FORBIDDEN_IMPORTS = {
    "printf", "sprintf", "snprintf", "vsprintf", "vsnprintf", "_snprintf", "_vsnprintf", "__mingw_snprintf",
    "__snprintf_chk", "__sprintf_chk", "__vsnprintf_chk", "fprintf", "localeconv", "setlocale", "strtod", "atof",
    "sscanf", "malloc", "_Znwj", "_Znaj",
}


def imports(objdump, files):
    bad = 0
    for path in files:
        result = run([objdump, "-p", path] if path.endswith(".gau") else [objdump, "-T", path])
        if result.returncode != 0:
            print(f"{path}: {objdump} failed: {result.stderr.strip()}")
            return 1
        names = set()
        if path.endswith(".gau"):
            for line in result.stdout.splitlines():
                m = re.match(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)\s*$", line)
                if m:
                    names.add(m.group(1))
        else:
            for line in result.stdout.splitlines():
                if "*UND*" in line:
                    names.add(line.split()[-1].split("@")[0])
        if not names:
            print(f"{path}: no import read")
            return 1
        found = sorted(names & FORBIDDEN_IMPORTS)
        if found:
            print(f"{path} imports {', '.join(found)}")
            bad += 1
        else:
            print(f"{path}: {len(names)} imports, none that formats, reads the locale or allocates")
    return 1 if bad else 0


def main(argv):
    commands = {"disassembly": (disassembly, None), "imports": (imports, None), "precision": (precision, 2), "emulated": (emulated, 3),
                "wine": (wine, 5)}
    if len(argv) < 2 or argv[1] not in commands:
        print(__doc__)
        return 2
    function, count = commands[argv[1]]
    args = argv[2:]
    if count is None:  # a tool, then files
        if len(args) < 2:
            print(__doc__)
            return 2
        return function(args[0], args[1:])
    if len(args) != count:
        print(__doc__)
        return 2
    return function(*args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
