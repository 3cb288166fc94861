#!/usr/bin/env bash
# Builds everything (CMake preset "default", ./build) and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
bash scripts/build.sh
# The executable must start on glibc 2.28 and later.
bash scripts/check-glibc.sh build/tessaro 2.28
# Many tests wait on child processes and timeouts: two per core ran the suite in 0.87 of the
# time of one per core.
ctest --preset default --parallel "$((jobs * 2))"
