#!/usr/bin/env bash
# The bench's main job: the default scenario flown with both gauges (a departure from Seattle with
# the range gauge counting down to level-off, VOR and GPS legs, the ILS back in at dusk), written
# out as pictures, a trace and a plot.
set -euo pipefail
cd "$(dirname "$0")/.."
build/linux32/bench/bench run scenarios/default.json --out out/default "$@"
echo
echo "Look at out/default/contact_sheet.png first: one tile per marked moment of the flight."
