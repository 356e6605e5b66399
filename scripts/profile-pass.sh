#!/usr/bin/env bash
# Counts the instructions of one update pass of each gauge under callgrind: the module's own code
# and the C library it calls, not the host's services (lookup_var and the rest) nor the host's
# walk of the elements. The gauges run in a busy state (see bench/host/profile/pass_driver.cpp).
# valgrind has no x87 precision control, so every entry into a module takes the path that finds the
# module's control word in force (contract/host_entry.h), as the element callbacks do on a
# processor; the update and draw routines and the gauge callback, which the host calls at its own
# word, cost some sixteen instructions more each there.
#
#   scripts/profile-pass.sh [PRESET_BUILD_DIR] [PASSES]     (default build/linux32, 1800 passes)
#
# A failed step fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux32}
passes=${2:-1800}
command -v valgrind >/dev/null || { echo "profile-pass: valgrind is not installed" >&2; exit 1; }
cmake --build "$build" --target pass_driver >/dev/null || { echo "profile-pass: cannot build pass_driver in $build" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for gauge in ehsi tovrel; do
    module=$([ "$gauge" = ehsi ] && echo orvane_ehsi.so || echo tovrel.so)
    if ! valgrind --tool=callgrind --callgrind-out-file="$work/$gauge.out" --collect-atstart=no \
            '--toggle-collect=*measuredPasses*' "$build/bench/pass_driver" "$gauge" "$build/gauges" "$passes" \
            >"$work/$gauge.log" 2>&1; then
        echo "profile-pass: the $gauge passes failed under callgrind:" >&2
        cat "$work/$gauge.log" >&2
        exit 1
    fi
    python3 scripts/callgrind_module_cost.py "$work/$gauge.out" "$module" "$passes" "$gauge"
done
