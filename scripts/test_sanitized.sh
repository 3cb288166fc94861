#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (CMake preset
# "sanitize") into ./build-asan and runs every test there; any finding fails its test.
# Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
cmake --preset sanitize "${werror[@]}" "$@" >/dev/null
cmake --build --preset sanitize --parallel "$jobs"
ctest --preset sanitize --parallel "$jobs"
