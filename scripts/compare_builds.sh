#!/usr/bin/env bash
# Flies one scenario (default: the built-in default one, images on) with the Linux build's .so
# files and with the Windows build's .gau files under Wine, prints both wall times side by side,
# and compares the two runs: the traces cell for cell, every picture pixel for pixel. Exit status
# 0 when the runs are the same, 1 when they differ or a step fails.
#   scripts/compare_builds.sh [SCENARIO.json] [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scenario=${1:-}
out=${2:-out/compare_builds}
bench=build/linux32/bench/bench
compare=build/linux32/tests/gauge_host/compare_runs
for f in "$bench" "$compare" build/win32/bench/gauge_host.exe build/win32/gauges/orvane_ehsi.gau; do
    [ -e "$f" ] || { echo "compare_builds: $f is missing: build first (scripts/build.sh win32 linux32)" >&2; exit 1; }
done
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
mkdir -p "$out"

fly() {  # fly KIND DIR: one run, its wall time in seconds on stdout
    local start end
    start=$(date +%s.%N)
    "$bench" run ${scenario:+"$scenario"} --gauges "$1:$2" --out "$out/$1" --force >"$out/$1.log" 2>&1 ||
        { echo "compare_builds: the $1 run failed:" >&2; cat "$out/$1.log" >&2; exit 1; }
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
so_s=$(fly so build/linux32/gauges)
gau_s=$(fly gau build/win32/gauges)
awk -v so="$so_s" -v gau="$gau_s" 'BEGIN { printf "wall time   .so %6.2f s   .gau %6.2f s   ratio %.2f\n", so, gau, gau / so }'
"$compare" "$out/so" "$out/gau"
