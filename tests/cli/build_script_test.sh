#!/usr/bin/env bash
# scripts/build.sh as a newcomer meets it, run on a copy in a scratch tree with stand-in tools:
# a missing tool is named with scripts/setup.sh, a tree an earlier configure left without
# build.ninja is configured afresh, and the progress is one line per preset with its count.
# Usage: build_script_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tree/scripts" "$scratch/bin"
cp "$source_dir/scripts/build.sh" "$scratch/tree/scripts/"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The shell's own tools, and stand-ins for the build's: cmake writes what it was asked to a log and
# plays ninja's progress; the compilers succeed.
for tool in bash dirname grep mkdir tail cat rm touch; do ln -s "$(command -v "$tool")" "$scratch/bin/$tool"; done
cat >"$scratch/bin/cmake" <<'EOF'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
if [ "$1" = "--preset" ]; then
    [ -n "${CONFIGURE_FAILS:-}" ] && { echo "CMake Error: Could NOT find Cairo"; exit 1; }
    mkdir -p "build/$2" && touch "build/$2/build.ninja"
    exit 0
fi
printf '[1/3] Building a\n[2/3] Building b\nwarning: a word to keep\n[3/3] Linking c\n'
EOF
for tool in ninja g++ i686-w64-mingw32-g++-posix wine; do printf '#!/usr/bin/env bash\nexit 0\n' >"$scratch/bin/$tool"; done
chmod +x "$scratch/bin/"*

# Runs build.sh with PATH holding the stand-ins less the ones named; prints what it said.
build() {
    local without=$1; shift
    local path="$scratch/path"
    rm -rf "$path" && mkdir "$path"
    for t in "$scratch/bin/"*; do
        case " $without " in *" $(basename "$t") "*) ;; *) ln -s "$t" "$path/" ;; esac
    done
    (cd "$scratch/tree" && CALLS="$scratch/calls" PATH="$path" bash scripts/build.sh "$@" 2>&1)
}

# A missing tool, as a table: the tool left out, the preset, what is said.
while IFS='|' read -r without preset said; do
    out=$(build "$without" "$preset") && fail "build.sh $preset without $without succeeded"
    case "$out" in *"$said"*) ;; *) fail "without $without: expected '$said' in: $out" ;; esac
    case "$out" in *"scripts/setup.sh"*) ;; *) fail "without $without: scripts/setup.sh not named in: $out" ;; esac
done <<'EOF'
cmake|linux32|build: cmake is missing
ninja|linux32|build: ninja (Debian package ninja-build) is missing
g++|linux32|the C++ compiler g++ is missing
i686-w64-mingw32-g++-posix|win32|the Windows cross compiler i686-w64-mingw32-g++-posix (g++-mingw-w64-i686) is missing
EOF
out=$(build "" nope) && fail "an unknown preset was taken"
case "$out" in *"no preset 'nope'"*) ;; *) fail "unknown preset: $out" ;; esac

# A configure that fails says where its output is; the tree it leaves (a cache, no build.ninja)
# is configured afresh by the next run, which then builds, one line with its count.
out=$(CONFIGURE_FAILS=1 build "" linux32) && fail "a failed configure was taken"
case "$out" in *"Could NOT find Cairo"*"preset linux32 failed to configure"*"configure.log"*) ;; *) fail "failed configure: $out" ;; esac
touch "$scratch/tree/build/linux32/CMakeCache.txt"
: >"$scratch/calls"
out=$(build "" linux32) || fail "the second run failed: $out"
grep -q -- "--preset linux32 --fresh" "$scratch/calls" || fail "the incomplete tree was not configured afresh: $(cat "$scratch/calls")"
case "$out" in "build: linux32 ... 3 steps in "*" s"*"warning: a word to keep"*) ;; *) fail "progress: $out" ;; esac
case "$out" in *"[1/3]"*) fail "ninja's progress lines shown: $out" ;; esac
: >"$scratch/calls"
build "" linux32 >/dev/null || fail "a third run failed"
grep -q "^cmake --preset" "$scratch/calls" && fail "a complete tree was configured again: $(cat "$scratch/calls")"

[ "$failures" -eq 0 ] && echo "build.sh: every case as expected"
exit "$failures"
