#!/usr/bin/env bash
# Builds the libFuzzer harnesses (preset linux32-fuzz) and runs every one of them: first on its
# seed corpus (fuzz/corpus/<name>/) and its kept findings (fuzz/regressions/<name>/), then fuzzing
# for SECONDS (default 60) each, in parallel on FUZZ_JOBS cores (default: all). Prints the
# executions and findings of each harness; any finding, or a harness that fails, fails the script.
# A finding is kept under build/linux32-fuzz/fuzz-findings/<name>/; once its fault is mended, copy
# it into fuzz/regressions/<name>/ so that every later run checks it again.
# FUZZ_SEED fixes libFuzzer's random seed, so that a short run explores the same inputs each time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
seed_option=()
if [ -n "${FUZZ_SEED:-}" ]; then
    [[ "$FUZZ_SEED" =~ ^[0-9]+$ ]] || { echo "fuzz: FUZZ_SEED must be a whole number, not '$FUZZ_SEED'" >&2; exit 2; }
    seed_option=(-seed="$FUZZ_SEED")
fi
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "usage: scripts/fuzz.sh [SECONDS]  (a whole number of seconds per harness, at least 1)" >&2
    exit 2
fi
if ! [[ "$jobs" =~ ^[0-9]+$ ]] || [ "$jobs" -lt 1 ]; then
    echo "fuzz: FUZZ_JOBS must be a whole number of at least 1, not '$jobs'" >&2
    exit 2
fi

build=build/linux32-fuzz
# Its compilers looked for first, and configured afresh where there is no build.ninja (never
# configured, or a configure that failed).
scripts/build.sh --configure-only linux32-fuzz || { echo "fuzz: the harnesses cannot be built" >&2; exit 1; }
if ! cmake --build --preset linux32-fuzz --target fuzzers | { grep -vE '^\[[0-9]+/[0-9]+\] |^ninja: no work to do' || true; }; then
    echo "fuzz: building the harnesses failed" >&2
    exit 1
fi

# Every harness the build made (a new one is a line in fuzz/CMakeLists.txt and a seed folder
# fuzz/corpus/<name>/, as web_request_fuzzer, the live bench's request handling).
harnesses=()
for binary in "$build"/fuzz/*_fuzzer; do
    [ -x "$binary" ] && harnesses+=("$(basename "$binary" _fuzzer)")
done
[ ${#harnesses[@]} -gt 0 ] || { echo "fuzz: no harness was built" >&2; exit 1; }

work="$build/fuzz-work"
findings="$build/fuzz-findings"
mkdir -p "$work" "$findings"

# One harness: its kept cases, then fuzzing. Writes <name>.status: "ok" or what failed.
run_harness() {
    local name=$1 binary="$build/fuzz/${1}_fuzzer"
    local log="$work/$name.log" status="$work/$name.status"
    local seeds="fuzz/corpus/$name" kept="fuzz/regressions/$name"
    mkdir -p "$work/$name" "$findings/$name"
    touch "$work/$name.start"
    local cases=()
    while IFS= read -r -d '' file; do cases+=("$file"); done < <(find "$seeds" "$kept" -type f ! -name 'README*' -print0 2>/dev/null)
    if [ ${#cases[@]} -gt 0 ] && ! "$binary" "${cases[@]}" >"$work/$name.cases.log" 2>&1; then
        echo "a seed or kept case fails (see $work/$name.cases.log)" >"$status"
        return
    fi
    local dirs=("$work/$name")
    [ -d "$seeds" ] && dirs+=("$seeds")
    [ -d "$kept" ] && dirs+=("$kept")
    if "$binary" "${seed_option[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
        -artifact_prefix="$findings/$name/" "${dirs[@]}" >"$log" 2>&1; then
        echo ok >"$status"
    else
        echo "fuzzing stopped with a finding (see $log)" >"$status"
    fi
}

echo "fuzz: ${#harnesses[@]} harnesses, ${seconds} s each, ${jobs} at a time"
for name in "${harnesses[@]}"; do
    rm -f "$work/$name.status" "$work/$name.log"
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    run_harness "$name" &
done
wait

failed=0
total=0
printf '%-14s %14s %10s %9s\n' harness executions 'exec/s' findings
for name in "${harnesses[@]}"; do
    log="$work/$name.log"
    runs=$( (sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null || true) | tail -1)
    rate=$( (sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null || true) | tail -1)
    found=$(find "$findings/$name" -maxdepth 1 -type f -newer "$work/$name.start" 2>/dev/null | wc -l)
    status=$(cat "$work/$name.status" 2>/dev/null || echo "did not finish")
    printf '%-14s %14s %10s %9s\n' "$name" "${runs:-?}" "${rate:-?}" "$found"
    total=$((total + ${runs:-0}))
    if [ "$status" != ok ] || [ "$found" -ne 0 ]; then
        failed=1
        echo "  $name: $status" >&2
    fi
done
printf '%-14s %14s\n' total "$total"
if [ $failed -ne 0 ]; then
    echo "fuzz: FAILED; findings are in $findings/" >&2
    exit 1
fi
