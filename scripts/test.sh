#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds both presets and the sanitizer build, and runs every test:
# the Linux suite (which also runs the Windows binaries under Wine) and the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer; the live bench's page in Debian's chromium
# (Playwright); then every fuzzing harness briefly (its seeds and
# kept findings, then ten seconds of fuzzing from a fixed seed).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh win32 linux32 linux32-asan

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
jobs=$(nproc)
status=0
ctest --preset linux32 -j "$jobs" || status=1
ASAN_OPTIONS=detect_leaks=1 ctest --preset linux32-asan -j "$jobs" -LE wine || status=1
(cd tests/web/page && npx --no-install playwright test) || status=1
# A fixed seed: the same short exploration on every run; campaigns of scripts/fuzz.sh take a new one.
FUZZ_SEED=1 scripts/fuzz.sh 10 || status=1
# The suite's .gau runs leave the Wine server of the build's prefix for a next run (see
# BENCH_WINE_LINGER_S in the README): it ends with the suite.
if [ -d build/linux32/wineprefix ]; then WINEPREFIX="$PWD/build/linux32/wineprefix" wineserver -k 2>/dev/null || true; fi
exit $status
