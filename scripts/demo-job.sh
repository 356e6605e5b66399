#!/usr/bin/env bash
# The bench's main job: the level-off range gauge through a short climb and descent.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=build/linux32/bench/bench
module=build/linux32/gauges/tovrel.so
printf '%-28s %8s %8s %8s %10s\n' "phase" "alt m" "vs m/s" "gs m/s" "Tovrel"
row() {
    local phase=$1 alt=$2 vs=$3 gs=$4 sel=$5
    local text
    text=$("$bench" frame "$module" --set 73="$alt" --set 65="$(awk "BEGIN{print $vs*256}")" --set 832="$gs" \
        --set 109="$sel" | sed -n 's/.*"text":"\([^"]*\)".*/\1/p')
    printf '%-28s %8s %8s %8s %10s\n' "$phase" "$alt" "$vs" "$gs" "$text"
}
row "take-off roll" 0 0 40 10000
row "climb to 10000 ft" 300 10 80 10000
row "climb, higher" 1500 10 110 10000
row "near level-off" 3020 5 120 10000
row "level at 10000 ft" 3048 0 130 10000
row "descent to 5000 ft" 2800 -7.5 125 5000
row "descent, lower" 1800 -5 110 5000
row "level at 5000 ft" 1524 0 100 5000
