#!/usr/bin/env bash
# Builds the Windows unit tests (sdk_tests, model_tests, plugin_tests) and runs them under Wine
# through CTest:
#   bash scripts/test-windows-units.sh [CTEST_ARGUMENTS...]
# for example `-R ProxyTest` or `-L sdk`. One configure and one parallel build through
# scripts/build-windows.sh (TQ_HOST_TOOLS_DIR is passed on to it), then `ctest` in
# build-windows. Wine gets a prefix of its own, build-windows/.wine unless WINEPREFIX is set,
# made quietly on the first run (about 10 s). The exit status is ctest's.
#
# Only the tests that need neither a test server nor a POSIX header are built for Windows
# (tests/CMakeLists.txt says how they are chosen); the end-to-end tests drive tessaro.exe from
# the native build instead.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$PWD/build-windows"

TQ_BUILD_TESTS=ON bash scripts/build-windows.sh -- sdk_tests model_tests plugin_tests

export WINEPREFIX="${WINEPREFIX:-$out/.wine}" WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and installing them asks in a window.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine="$(command -v wine64)"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" --wait
fi

# The first Wine program of a prefix starts its services; tests started alongside waited for
# them, some for half a minute. Started first, they are up before the tests.
"$wine" cmd /c exit

status=0
ctest --test-dir "$out" --output-on-failure --parallel "$(nproc)" "$@" || status=$?
# The Wine server outlives the last test by a few seconds; CI should not leave it behind.
"$wineserver" --wait
exit "$status"
