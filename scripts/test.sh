#!/usr/bin/env bash
# Builds everything (CMake preset "default", ./build) and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
# The executable must start on glibc 2.28 and later.
bash scripts/check-glibc.sh build/tessaro 2.28
# Tests talk to loopback only: any other host goes to a proxy that is not there, so no
# name is ever looked up outside this machine. (The test preset sets the same.)
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 NO_PROXY=localhost
unset https_proxy http_proxy no_proxy ALL_PROXY all_proxy
# Many tests wait on child processes and timeouts: two per core ran the suite in 0.87 of the
# time of one per core.
ctest --preset default --parallel "$(($(nproc) * 2))"
