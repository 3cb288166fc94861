#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (-O1) into
# ./build-asan and runs every test there; any finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
if command -v ninja >/dev/null && ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' build-asan/CMakeCache.txt; then
  generator=(-G Ninja)
fi
cmake -S . -B build-asan "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DTQ_SANITIZE=ON \
  -DTQ_BUILD_TESTS=ON -DTQ_BUILD_EMULATOR=ON "$@" >/dev/null
cmake --build build-asan --parallel "$(nproc)"
cd build-asan
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 NO_PROXY=localhost
unset https_proxy http_proxy no_proxy ALL_PROXY all_proxy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
