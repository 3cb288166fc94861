#!/usr/bin/env bash
# Builds the Windows unit tests (sdk_tests, model_tests, plugin_tests) and runs them under Wine
# through CTest:
#   bash scripts/test-windows-units.sh [CTEST_ARGUMENTS...]
# for example `-R ProxyTest` or `-L sdk`. One configure and one parallel build through
# scripts/build-windows.sh (TQ_HOST_TOOLS_DIR is passed on to it), then `ctest` in
# build-windows. Wine gets a prefix of its own, build-windows/.wine unless WINEPREFIX is set,
# made quietly on the first run (about 10 s). The exit status is ctest's.
#
# Every test file but those that tests/CMakeLists.txt names as native only (a test server or
# POSIX calls) is built for Windows; the end-to-end tests drive tessaro.exe from
# the native build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
out="$PWD/build-windows"

# tessaro.exe and tq_trust_ca.exe too, for the tests of tessaro.exe (scripts/test-windows.sh).
TQ_BUILD_TESTS=ON bash scripts/build-windows.sh -- tessaro tq_trust_ca sdk_tests model_tests \
  plugin_tests

source scripts/wine-env.sh

status=0
ctest --test-dir "$out" --output-on-failure --parallel "$jobs" "$@" || status=$?
# CI should not leave the Wine server behind.
"$wineserver" -k
exit "$status"
