#!/usr/bin/env bash
# Installs what the project needs on a Debian machine: the i386 architecture, the 32-bit multilib
# compilers, the MinGW-w64 cross compiler, Wine, the i386 libraries the bench uses, and clang with
# its i386 sanitizer and libFuzzer runtimes for the fuzzing build; chromium, Node.js and the npm
# packages of the browser tests (Playwright drives Debian's chromium and downloads no browser);
# qemu-user (qemu-i386, to fly the modules on an emulated Pentium II), icoutils (wrestool, which
# reads the .gau files' version resources back) and zip for the release; the ffmpeg program, which
# bench run --video hands its frames to (the program, so the 32-bit bench needs none of FFmpeg's
# i386 libraries and the multilib compilers stay).
# Idempotent, and silent when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build pkgconf g++ g++-multilib gcc-multilib
    g++-mingw-w64-i686
    wine wine32:i386
    libgtest-dev:i386 libbenchmark-dev:i386
    libcairo2-dev:i386 libpixman-1-dev:i386 libfontconfig-dev:i386
    libgeographiclib-dev:i386 zlib1g-dev:i386 libgif-dev:i386 libexpat1-dev:i386
    nlohmann-json3-dev
    libcpp-httplib-dev:i386 libbrotli-dev:i386
    librsvg2-bin python3 valgrind ffmpeg
    qemu-user icoutils zip unzip
    fonts-dejavu-core
    clang-16 libclang-rt-16-dev
    chromium nodejs
)
# libclang-rt-16-dev (amd64) carries the i386 sanitizer and libFuzzer runtimes as well; its :i386
# build would pull in libc6-amd64:i386 and with it remove the multilib compilers.

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
# npm comes with some builds of nodejs; Debian's own comes as a package of its own.
command -v npm >/dev/null 2>&1 || dpkg-query -W -f='${Status}' npm 2>/dev/null | grep -q 'install ok installed' ||
    missing+=(npm)

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
    fi
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The browser tests' npm packages, as package-lock.json pins them.
page_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web/page"
if [ ! -f "$page_tests/node_modules/.package-lock.json" ] ||
   ! cmp -s <(grep -v '"name"' "$page_tests/package-lock.json" | grep '"version"\|"resolved"') \
             <(grep -v '"name"' "$page_tests/node_modules/.package-lock.json" | grep '"version"\|"resolved"'); then
    echo "setup: installing the browser tests' npm packages"
    (cd "$page_tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
