# 32-bit x86 Linux with clang 16 in -m32 mode (the fuzzing build: libFuzzer comes with clang) and
# Debian's i386 multiarch libraries.
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux32.cmake)
set(CMAKE_C_COMPILER clang-16)
set(CMAKE_CXX_COMPILER clang++-16)
