#!/usr/bin/env bash
# Cross-builds tessaro for arm64 into build-arm64 and runs the arm64 tests (tests/arm64, label
# "arm64" in ./build): the arm64 tessaro under qemu against the native emulator with a
# throw-away host home, for SendMetadata (the same bytes as the native build), init, clusters
# and cluster-config (which opens the arm64 libcurl and libzip).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
bash scripts/setup-arm64.sh

generator=()
if command -v ninja >/dev/null && ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' build-arm64/CMakeCache.txt; then
  generator=(-G Ninja)
fi
# A unity build, as ./build: file by file through ccache took twice the time on a cold cache.
cmake -S . -B build-arm64 "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_EMULATOR=OFF "${werror[@]}" >/dev/null
cmake --build build-arm64 --parallel "$jobs" --target tessaro

# The native emulator and tessaro, whose metadata the arm64 one must match, and the tests.
[ -f build/CMakeCache.txt ] || bash scripts/build.sh -- tessaro tessaro-emulator
# Tests on: the demo may have configured ./build without them.
cmake -S . -B build "${werror[@]}" -DTQ_BUILD_TESTS=ON \
  -DTQ_ARM64_EXE="$PWD/build-arm64/tessaro" >/dev/null
cmake --build build --parallel "$jobs" --target arm64_tests
ctest --preset default -L arm64 --parallel "$jobs"
