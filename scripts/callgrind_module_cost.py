#!/usr/bin/env python3
"""Instructions of one module per pass from a callgrind output file.

Counts the instructions executed in the module's own code (its functions and PLT entries) and,
inclusively, in the libraries the module calls (the C library, the maths library), but not in the
program that hosts it: the host's services that the module calls are left out, and so is the
host's own work around the module's callbacks.

  callgrind_module_cost.py CALLGRIND.OUT MODULE_FILE_NAME PASSES LABEL
"""
import os
import re
import sys


def is_thunk(name):
    return name is not None and name.startswith("__x86.get_pc_thunk.")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    path, module, passes, label = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    names = {}  # (kind, id) -> name, for the compressed names of objects and functions

    def name_of(kind, text):
        m = re.match(r"\((\d+)\)(?: (.*))?$", text)
        if not m:
            return text
        key = (kind, m.group(1))
        if m.group(2) is not None:
            names[key] = m.group(2)
        return names.get(key, text)

    events = None
    host_objects = set()
    obj = fn = callee = None
    callee_obj = None
    in_call = False
    own = calls_out = 0
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line[0] == "#":
                continue
            if line.startswith("events:"):
                events = line.split()[1:]
                continue
            if line.startswith("cmd:"):
                host_objects.add(os.path.basename(line.split()[1]))
                continue
            if line.startswith("ob="):
                obj = name_of("ob", line[3:])
                continue
            if line.startswith("fn="):
                fn = name_of("fn", line[3:])
                callee_obj = None
                continue
            if line.startswith("cob="):
                callee_obj = name_of("ob", line[4:])
                continue
            if line.startswith("cfn="):
                callee = name_of("fn", line[4:])
                continue
            if line.startswith("cfi=") or line.startswith("cfl="):
                continue
            if line.startswith(("fl=", "fi=", "fe=")):
                continue
            if line.startswith("calls="):
                in_call = True
                continue
            if line[0] not in "0123456789+-*":
                continue  # other position lines and the header and summary lines ("totals:")
            fields = line.split()
            cost = int(fields[1]) if len(fields) > 1 and fields[1].isdigit() else 0
            caller_is_module = obj is not None and os.path.basename(obj) == module
            if in_call:
                target = callee_obj if callee_obj is not None else obj
                base = os.path.basename(target) if target else ""
                if caller_is_module and not is_thunk(fn):
                    if is_thunk(callee):
                        own += cost
                    elif base != module and base not in host_objects:
                        calls_out += cost
                in_call = False
                callee_obj = None
                continue
            if caller_is_module and not is_thunk(fn):
                if fn.startswith("bench::"):
                    sys.exit(f"{path}: the host's {fn} is filed under {module}: the count cannot be trusted")
                own += cost
    if events is None or events[0] != "Ir":
        sys.exit(f"{path}: not a callgrind file counting instructions")
    if own == 0:
        sys.exit(f"{path}: no instruction of {module} was counted")
    total = own + calls_out
    print(f"{label}: {total / passes:.0f} instructions per pass "
          f"({own / passes:.0f} in {module}, {calls_out / passes:.0f} in the libraries it calls; {passes} passes)")


if __name__ == "__main__":
    main()
