#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer (CMake preset
# "sanitize") into ./build-asan and runs every test there; any finding fails its test.
# Arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset sanitize "$@" >/dev/null
cmake --build --preset sanitize --parallel "$(nproc)"
# The test preset sets these as well, with the sanitizers' options.
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 NO_PROXY=localhost
unset https_proxy http_proxy no_proxy ALL_PROXY all_proxy
ctest --preset sanitize --parallel "$(nproc)"
