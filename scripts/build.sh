#!/usr/bin/env bash
# Configures and builds the presets named on the command line (default: win32 and linux32); with
# --configure-only first, configures them and builds nothing (scripts/fuzz.sh builds its own targets).
# A build tree without build.ninja (never configured, or an earlier configure failed) is configured
# afresh. A missing tool is named with what to do; a preset that fails to configure or to build
# fails the script, naming the preset and what went wrong.
# Progress: on a terminal ninja's own status line; otherwise one line per preset with the number of
# steps it took (warnings and errors are shown whole in both cases).
set -euo pipefail
cd "$(dirname "$0")/.."
configure_only=0
if [ "${1:-}" = "--configure-only" ]; then
    configure_only=1
    shift
fi
presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(win32 linux32)

missing() {
    echo "build: $1 is missing; scripts/setup.sh installs it (and everything else the build needs)" >&2
    exit 1
}

# The tools of one preset: they are checked before CMake is asked, so that a missing one is named.
check_tools() {
    command -v cmake >/dev/null 2>&1 || missing "cmake"
    command -v ninja >/dev/null 2>&1 || missing "ninja (Debian package ninja-build)"
    case "$1" in
        linux32 | linux32-asan)
            command -v g++ >/dev/null 2>&1 || missing "the C++ compiler g++"
            # A here-string, not a pipe: under pipefail, a compiler that ends before reading its
            # input would fail the echo and so the check.
            g++ -m32 -x c++ - -o /dev/null <<<'int main() { return 0; }' >/dev/null 2>&1 ||
                missing "32-bit support of g++ (g++-multilib)"
            ;;
        linux32-fuzz)
            # The compilers its toolchain file names.
            local toolchain=cmake/toolchain-linux32-clang.cmake compilers
            compilers=$(sed -n 's/^set(CMAKE_C\(XX\)\{0,1\}_COMPILER \([^ )]*\))$/\2/p' "$toolchain")
            [ -n "$compilers" ] || { echo "build: $toolchain names no compiler" >&2; exit 1; }
            for compiler in $compilers; do
                command -v "$compiler" >/dev/null 2>&1 || missing "the compiler $compiler (named in $toolchain)"
            done
            ;;
        win32)
            command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 ||
                missing "the Windows cross compiler i686-w64-mingw32-g++-posix (g++-mingw-w64-i686)"
            command -v wine >/dev/null 2>&1 ||
                echo "build: note: wine is missing, so the bench cannot run the .gau files it builds; scripts/setup.sh installs it" >&2
            ;;
        *)
            echo "build: no preset '$1' (presets: linux32, linux32-asan, linux32-fuzz, win32)" >&2
            exit 1
            ;;
    esac
}

for preset in "${presets[@]}"; do
    check_tools "$preset"
    tree="build/$preset"
    if [ ! -f "$tree/build.ninja" ]; then
        mkdir -p "$tree"
        # --fresh: what a failed configure left in the cache (a compiler not found) is not kept.
        if ! cmake --preset "$preset" --fresh >"$tree/configure.log" 2>&1; then
            tail -n 30 "$tree/configure.log" >&2
            echo "build: preset $preset failed to configure (the whole output: $tree/configure.log)." >&2
            echo "build: a library or tool it names as not found is installed by scripts/setup.sh" >&2
            exit 1
        fi
    fi
    [ "$configure_only" -eq 1 ] && continue
    start=$SECONDS
    if [ -t 1 ]; then
        # ninja's status line, rewritten in place.
        cmake --build --preset "$preset" -- -k 0 || { echo "build: preset $preset failed" >&2; exit 1; }
        continue
    fi
    printf 'build: %s ... ' "$preset"
    log="$tree/build.log"
    # ninja's [n/m] lines are counted, not shown; every other line (a warning, an error) is.
    if ! cmake --build --preset "$preset" -- -k 0 >"$log" 2>&1; then
        echo "failed"
        grep -vE '^\[[0-9]+/[0-9]+\] ' "$log" >&2 || true
        echo "build: preset $preset failed (the whole output: $log)" >&2
        exit 1
    fi
    steps=$(grep -cE '^\[[0-9]+/[0-9]+\] ' "$log" || true)
    if [ "$steps" -eq 0 ]; then
        echo "up to date"
    else
        echo "$steps steps in $((SECONDS - start)) s"
    fi
    grep -vE '^\[[0-9]+/[0-9]+\] |^ninja: no work to do|^-- |^Re-running CMake' "$log" || true
done
