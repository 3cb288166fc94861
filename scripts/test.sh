#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DTQ_BUILD_TESTS=ON -DTQ_BUILD_EMULATOR=ON
# The executable must start on glibc 2.28 and later.
bash scripts/check-glibc.sh build/tessaro 2.28
cd build
# Tests talk to loopback only: any other host goes to a proxy that is not there, so no
# name is ever looked up outside this machine.
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 NO_PROXY=localhost
unset https_proxy http_proxy no_proxy ALL_PROXY all_proxy
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
