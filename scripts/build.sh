#!/usr/bin/env bash
# Configures and builds the presets named on the command line (default: win32 and linux32).
# A preset that fails to configure or to build fails the script, naming the preset.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(win32 linux32)
for preset in "${presets[@]}"; do
    if [ ! -f "build/$preset/CMakeCache.txt" ]; then
        cmake --preset "$preset" >/dev/null || { echo "build: preset $preset failed to configure" >&2; exit 1; }
    fi
    # The progress lines are dropped; grep finding no other line is not a failure, cmake failing is.
    if ! cmake --build --preset "$preset" -- -k 0 | { grep -vE '^\[[0-9]+/[0-9]+\] ' || true; }; then
        echo "build: preset $preset failed" >&2
        exit 1
    fi
done
