#!/usr/bin/env bash
# Draws the pictures of the pilot's guide (docs/ehsi-guide.md) with `bench render`, each gauge
# in the state the guide describes. Any picture that cannot be drawn, or a gauge that reports a
# problem, fails the script.
#
#   scripts/guide-pictures.sh              # into docs/pictures, with build/linux32's bench
#   scripts/guide-pictures.sh --out DIR    # somewhere else (the test run does this)
#   scripts/guide-pictures.sh --bench FILE --gauges DIR
set -euo pipefail
cd "$(dirname "$0")/.."

out=docs/pictures
bench=build/linux32/bench/bench
gauges=build/linux32/gauges
while [ $# -gt 0 ]; do
    case "$1" in
        --out) out="$2"; shift 2 ;;
        --bench) bench="$2"; shift 2 ;;
        --gauges) gauges="$2"; shift 2 ;;
        *) echo "guide-pictures: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
if [ ! -x "$bench" ]; then
    echo "guide-pictures: no bench at $bench (build it with scripts/build.sh linux32)" >&2
    exit 1
fi
mkdir -p "$out"

ehsi="$gauges/orvane_ehsi.so"
range="$gauges/tovrel.so"
scale=1.5

# The bezel's controls, a click in the middle of each mouse area (face pixels).
NAV=5,75
BRG=5,215
SHFT=85,317
SYNC=165,317
AB=250,317
VUE=317,75

# Every pass rebuilds the readouts (they refresh every 6 ticks), so clicks show at once.
refresh=(--ticks-per-pass 6 --passes 2)

ehsi_picture() {
    local name="$1"; shift
    "$bench" render "$ehsi" "${refresh[@]}" "$@" -o "$out/$name.png" --scale "$scale" >/dev/null \
        || { echo "guide-pictures: $name.png could not be drawn" >&2; exit 1; }
    echo "$out/$name.png"
}

range_picture() {
    local name="$1"; shift
    "$bench" render "$range" "$@" -o "$out/$name.png" --scale 3 >/dev/null \
        || { echo "guide-pictures: $name.png could not be drawn" >&2; exit 1; }
    echo "$out/$name.png"
}

# Tokens as the EHSI reads them: 81 heading, 107 heading bug, 45/54 NAV1/NAV2 course,
# 46/55 receiver (128 localizer, 64 glideslope), 47/56 ident, 49/58 signal, 550/59 relative
# bearing, 31/35 DME distance, 40/50 deviation, 41 glideslope deviation, 44 glideslope valid,
# 43/52 TO/FROM (1 TO, 2 FROM), 354 marker (1 outer, 2 middle, 3 inner), 20 ADF signal,
# 39 ADF relative bearing, 832 ground speed (m/s), 10 panel lights.

# An ILS approach: NAV1 on the localizer with glideslope, outer marker, bearing pointer 1 on
# NAV2 (a VOR) and bearing pointer 2 on the ADF.
ils=(--set 81=265 --set 107=275 --set 45=270 --set 46=192 --set 40=-20 --set 41=-25 --set 44=1 --set 43=1
     --set 49=1 --set 47=IBFI --set 550=3 --set 31=6.8 --set 354=1 --set 832=72)
second_stations=(--set 58=1 --set 56=SEA --set 59=300 --set 35=12.5 --set 20=1 --set 39=20)
brg1_nav2=(--click "$BRG" --click "$BRG")
brg2_adf=(--click "$SHFT" --click "$BRG" --click "$BRG" --click "$BRG" --click "$BRG" --click "$SHFT")
ehsi_picture ehsi-overview "${ils[@]}" "${second_stations[@]}" "${brg1_nav2[@]}" "${brg2_adf[@]}"

# NAV1 on a VOR: 20 degrees right of the nose, flying away (FROM), course 030 with the needle
# off to the right, no distance from the DME.
vor=(--set 81=10 --set 107=10 --set 45=30 --set 46=0 --set 40=35 --set 43=2 --set 49=1 --set 47=SEA
     --set 550=200 --set 31=-1 --set 832=61.7)
ehsi_picture ehsi-vor "${vor[@]}"

# NAV2 on a localizer without glideslope: LOC2, the lower deviation bar shows.
ehsi_picture ehsi-nav2-localizer --set 81=160 --set 107=165 --set 45=30 --set 54=163 --set 55=128 --set 50=30 \
    --set 52=1 --set 58=1 --set 56=IPAE --set 59=4 --set 35=3.4 --set 832=66 --click "$NAV"

# The glideslope flagged: the scale crossed out, the pointer still shows; middle marker.
ehsi_picture ehsi-glideslope-flag "${ils[@]}" --set 44=0 --set 354=2

# No station on NAV1: dashes, the red cross, no TO/FROM; bearing pointer 1 on NAV1 as well.
ehsi_picture ehsi-no-station --set 81=90 --set 107=90 --set 45=90 --set 49=0 --set 43=0 --set 46=0 \
    --set 47=SEA --set 550=40 --set 832=55 --click "$BRG"

# GPS mode from the add-on GPS, automatic course on, 5 Nm scale, bearing pointer 1 on the GPS.
gps=(--set 81=85 --set 107=90 --set 45=92 --set 832=80
     --rxp active=1,distance=23.4,bearing=97,course=92,xtk=0.6,tofrom=1,name=KLOWW)
to_gps=(--click "$NAV" --click "$NAV")
brg1_gps=(--click "$BRG" --click "$BRG" --click "$BRG")
ehsi_picture ehsi-gps "${gps[@]}" "${to_gps[@]}" "${brg1_gps[@]}"

# The CDI scales with the same 0.6 Nm off track: 1 Nm (A-B once) and 0.3 Nm (A-B twice).
ehsi_picture ehsi-gps-scale-1 "${gps[@]}" "${to_gps[@]}" --click "$AB"
ehsi_picture ehsi-gps-scale-03 "${gps[@]}" "${to_gps[@]}" --click "$AB" --click "$AB"

# GPS mode with no GPS data: LNAV crossed out, dashes, the red cross.
ehsi_picture ehsi-gps-lost --set 81=85 --set 107=90 --set 45=92 --set 832=80 "${to_gps[@]}"

# SHFT latched, and SHFT with NAV in GPS mode: automatic course off (AUTO gone).
ehsi_picture ehsi-shift "${gps[@]}" "${to_gps[@]}" --click "$SHFT" --click "$NAV"

# Panel lights on: the lit button legends.
ehsi_picture ehsi-lit "${vor[@]}" --set 10=1

# No power to the panel: the face is blank.
ehsi_picture ehsi-no-power "${vor[@]}" --fail 20

# The range gauge: climbing 5 m/s from 0 to 10000 ft at 100 m/s; level flight; too far.
range_picture range-distance --set 65=1280 --set 73=0 --set 109=10000 --set 832=100
range_picture range-no-distance --set 65=0 --set 73=1000 --set 109=10000 --set 832=100
range_picture range-too-far --set 65=128 --set 73=0 --set 109=30000 --set 832=250
range_picture range-no-power --set 65=1280 --set 73=0 --set 109=10000 --set 832=100 --fail 21
