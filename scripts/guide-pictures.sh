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

# Inputs are simulator variables by name (`bench tokens` lists them with their units: headings
# and courses in degrees, ground speed in metres per second, vertical speed in metres per second
# times 256) and bezel controls by name (`bench areas`).

# An ILS approach: NAV1 on the localizer with glideslope, outer marker, bearing pointer 1 on
# NAV2 (a VOR) and bearing pointer 2 on the ADF.
ils=(--set PLANE_HEADING_DEGREES_MAGNETIC=265 --set AUTOPILOT_HEADING_LOCK_DIR=275
     --set VOR1_OBI=270 --set VOR1_CODE=192 --set VOR1_NEEDLE=-20 --set VOR1_TF_FLAG=1
     --set VOR1_GS_NEEDLE=-25 --set VOR1_GS_FLAG=1 --set MARKER_BEACON_STATE=1
     --set VOR1_SIGNAL_STRENGTH=1 --set VOR1_IDENTITY=IBFI --set VOR1_BEARING_DEGREES=3
     --set DME1_DISTANCE=6.8 --set GPS_GROUND_SPEED=72)
second_stations=(--set VOR2_SIGNAL_STRENGTH=1 --set VOR2_IDENTITY=SEA --set VOR2_BEARING_DEGREES=300
                 --set DME2_DISTANCE=12.5 --set ADF_SIGNAL_STRENGTH=1 --set ADF_NEEDLE=20)
brg1_nav2=(--click BRG --click BRG)
brg2_adf=(--click SHFT --click BRG --click BRG --click BRG --click BRG --click SHFT)
ehsi_picture ehsi-overview "${ils[@]}" "${second_stations[@]}" "${brg1_nav2[@]}" "${brg2_adf[@]}"

# NAV1 on a VOR: 20 degrees right of the nose, flying away (FROM), course 030 with the needle
# off to the right, no distance from the DME.
vor=(--set PLANE_HEADING_DEGREES_MAGNETIC=10 --set AUTOPILOT_HEADING_LOCK_DIR=10
     --set VOR1_OBI=30 --set VOR1_CODE=0 --set VOR1_NEEDLE=35 --set VOR1_TF_FLAG=2
     --set VOR1_SIGNAL_STRENGTH=1 --set VOR1_IDENTITY=SEA --set VOR1_BEARING_DEGREES=200
     --set DME1_DISTANCE=-1 --set GPS_GROUND_SPEED=61.7)
ehsi_picture ehsi-vor "${vor[@]}"

# NAV2 on a localizer without glideslope: LOC2, the lower deviation bar shows.
ehsi_picture ehsi-nav2-localizer --set PLANE_HEADING_DEGREES_MAGNETIC=160 --set AUTOPILOT_HEADING_LOCK_DIR=165 \
    --set VOR1_OBI=30 --set VOR2_OBI=163 --set VOR2_CODE=128 --set VOR2_NEEDLE=30 --set VOR2_TF_FLAG=1 \
    --set VOR2_SIGNAL_STRENGTH=1 --set VOR2_IDENTITY=IPAE --set VOR2_BEARING_DEGREES=4 \
    --set DME2_DISTANCE=3.4 --set GPS_GROUND_SPEED=66 --click NAV

# The glideslope flagged: the scale crossed out, the pointer still shows; middle marker.
ehsi_picture ehsi-glideslope-flag "${ils[@]}" --set VOR1_GS_FLAG=0 --set MARKER_BEACON_STATE=2

# No station on NAV1: dashes, the red cross, no TO/FROM; bearing pointer 1 on NAV1 as well.
ehsi_picture ehsi-no-station --set PLANE_HEADING_DEGREES_MAGNETIC=90 --set AUTOPILOT_HEADING_LOCK_DIR=90 \
    --set VOR1_OBI=90 --set VOR1_CODE=0 --set VOR1_TF_FLAG=0 --set VOR1_SIGNAL_STRENGTH=0 \
    --set VOR1_IDENTITY=SEA --set VOR1_BEARING_DEGREES=40 --set GPS_GROUND_SPEED=55 --click BRG

# GPS mode from the add-on GPS, automatic course on, 5 Nm scale, bearing pointer 1 on the GPS.
no_gps=(--set PLANE_HEADING_DEGREES_MAGNETIC=85 --set AUTOPILOT_HEADING_LOCK_DIR=90 --set VOR1_OBI=92
        --set GPS_GROUND_SPEED=80)
gps=("${no_gps[@]}" --rxp active=1,distance=23.4,bearing=97,course=92,xtk=0.6,tofrom=1,name=KLOWW)
to_gps=(--click NAV --click NAV)
ehsi_picture ehsi-gps "${gps[@]}" "${to_gps[@]}" --click BRG --click BRG --click BRG

# The CDI scales with the same 0.6 Nm off track: 1 Nm (A-B once) and 0.3 Nm (A-B twice).
ehsi_picture ehsi-gps-scale-1 "${gps[@]}" "${to_gps[@]}" --click A-B
ehsi_picture ehsi-gps-scale-03 "${gps[@]}" "${to_gps[@]}" --click A-B --click A-B

# GPS mode with no GPS data: LNAV crossed out, dashes, the red cross.
ehsi_picture ehsi-gps-lost "${no_gps[@]}" "${to_gps[@]}"

# SHFT latched, and SHFT with NAV in GPS mode: automatic course off (AUTO gone).
ehsi_picture ehsi-shift "${gps[@]}" "${to_gps[@]}" --click SHFT --click NAV

# Panel lights on: the lit button legends.
ehsi_picture ehsi-lit "${vor[@]}" --set PANEL_LIGHTS=1

# No power to the panel: the face is blank.
ehsi_picture ehsi-no-power "${vor[@]}" --fail 20

# The range gauge: climbing 5 m/s (1280 = 5 x 256) from 0 to 10000 ft at 100 m/s; level flight;
# too far (more than 999.99 Nm); no avionics power.
climb=(--set VERTICAL_SPEED=1280 --set PLANE_ALTITUDE=0 --set AUTOPILOT_ALTITUDE_LOCK_VAR=10000
       --set GPS_GROUND_SPEED=100)
range_picture range-distance "${climb[@]}"
range_picture range-no-distance --set VERTICAL_SPEED=0 --set PLANE_ALTITUDE=1000 \
    --set AUTOPILOT_ALTITUDE_LOCK_VAR=10000 --set GPS_GROUND_SPEED=100
range_picture range-too-far --set VERTICAL_SPEED=128 --set PLANE_ALTITUDE=0 \
    --set AUTOPILOT_ALTITUDE_LOCK_VAR=30000 --set GPS_GROUND_SPEED=250
range_picture range-no-power "${climb[@]}" --fail 21
