#!/usr/bin/env bash
# Builds the Windows deliverables and writes the release for panel builders:
#
#   scripts/package.sh [--out DIR]        (default DIR: dist)
#
# DIR/orvane-ehsi-<version>.zip holds, in a folder orvane-ehsi-<version>/: both .gau files exactly
# as built (build/win32/gauges), INSTALL.txt, the pilot's guide docs/ehsi-guide.md with every
# picture it shows, and SHA256SUMS of all of them. The version is the project's (CMakeLists.txt).
# A failed step fails the script and leaves no zip (an older one stays as it was).
set -euo pipefail
cd "$(dirname "$0")/.."
out=dist
while [ $# -gt 0 ]; do
    case "$1" in
        --out) [ $# -ge 2 ] || { echo "package: --out takes a folder" >&2; exit 2; }; out=$2; shift 2 ;;
        *) echo "package: unknown argument $1 (scripts/package.sh [--out DIR])" >&2; exit 2 ;;
    esac
done
fail() { echo "package: $*" >&2; exit 1; }
for tool in zip sha256sum; do command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh installs it)"; done

version=$(sed -n 's/^project(orvane_gauges VERSION \([0-9][0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version in CMakeLists.txt"
scripts/build.sh win32 >&2 || fail "the win32 build failed"

name=orvane-ehsi-$version
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/$name
mkdir -p "$stage/docs/pictures"
for module in orvane_ehsi tovrel; do
    cp "build/win32/gauges/$module.gau" "$stage/" || fail "build/win32/gauges/$module.gau is missing"
done
# With Windows line ends, so that Notepad of every Windows shows its lines.
sed "s/@VERSION@/$version/; s/\r\?$/\r/" docs/INSTALL.txt >"$stage/INSTALL.txt" || fail "cannot write INSTALL.txt"
cp docs/ehsi-guide.md "$stage/docs/" || fail "docs/ehsi-guide.md is missing"
# Every picture the guide shows, and only those.
pictures=$(grep -o '](pictures/[^)]*)' docs/ehsi-guide.md | sed 's/^](//; s/)$//' | sort -u)
[ -n "$pictures" ] || fail "the guide shows no picture"
for picture in $pictures; do
    cp "docs/$picture" "$stage/docs/pictures/" || fail "the guide's picture docs/$picture is missing"
done
(cd "$stage" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS) ||
    fail "cannot write SHA256SUMS"
(cd "$work" && TZ=UTC zip -q -X -r "$name.zip" "$name") || fail "zip failed"

mkdir -p "$out" || fail "cannot make the folder $out"
cp "$work/$name.zip" "$out/.$name.zip.part" || fail "cannot write into $out"
mv -f "$out/.$name.zip.part" "$out/$name.zip" || fail "cannot write $out/$name.zip"
echo "$out/$name.zip"
