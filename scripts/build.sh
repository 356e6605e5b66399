#!/usr/bin/env bash
# Configures and builds the presets named on the command line (default: win32 and linux32).
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(win32 linux32)
for preset in "${presets[@]}"; do
    if [ ! -f "build/$preset/CMakeCache.txt" ]; then
        cmake --preset "$preset" >/dev/null
    fi
    cmake --build --preset "$preset" -- -k 0 | grep -vE '^\[[0-9]+/[0-9]+\] ' || true
    [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "build: preset $preset failed" >&2; exit 1; }
done
