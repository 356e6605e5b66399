#!/usr/bin/env bash
# The bench's main job: the default scenario flown with both gauges (a departure from Seattle with
# the range gauge counting down to level-off, VOR and GPS legs, the ILS back in at dusk), written
# out as pictures, a trace and a plot. Extra arguments go to bench run (--out DIR, --force, ...).
set -euo pipefail
cd "$(dirname "$0")/.."
out=out/default
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    if [ "${args[$i]}" = "--out" ] && [ $((i + 1)) -lt ${#args[@]} ]; then out=${args[$((i + 1))]}; fi
done
build/linux32/bench/bench run scenarios/default.json --out out/default "$@"
# An absolute path, so that it can be opened from anywhere.
where=$(cd "$out" && pwd)
echo
echo "Everything is in $where/"
if [ -f "$where/contact_sheet.png" ]; then
    echo "Look at $where/contact_sheet.png first: one tile per marked moment of the flight."
fi
