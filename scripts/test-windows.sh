#!/usr/bin/env bash
# Cross-builds tessaro.exe and the Windows unit tests (scripts/build-windows.sh), then runs
# under Wine: the unit tests, through CTest in ./build-windows, and the native tests that
# drive tessaro.exe against the native emulator (label "wine" in ./build, which is built
# first when it is not there). The Wine prefix is ./build-windows/.wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
[ -x build/tessaro-emulator ] && [ -x build/tq_embed ] || bash scripts/build.sh

# The native build's tools serve the cross build: no second native build.
TQ_HOST_TOOLS_DIR="$root/build" TQ_BUILD_TESTS=ON bash scripts/build-windows.sh -- \
  tessaro tq_trust_ca sdk_tests model_tests plugin_tests

export WINEPREFIX="$root/build-windows/.wine" WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and Wine would offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine64
if [ ! -d "$WINEPREFIX" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
fi
# One Wine server for the whole run: otherwise each start waits for one to come up.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT

export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 NO_PROXY=localhost
unset https_proxy http_proxy no_proxy ALL_PROXY all_proxy
ctest --test-dir build-windows --output-on-failure --parallel "$(($(nproc) * 2))"

cmake -S . -B build -DTQ_WINDOWS_EXE="$root/build-windows/tessaro.exe" >/dev/null
cmake --build build --parallel "$(nproc)" --target wine_tests
ctest --test-dir build -L wine --output-on-failure --parallel "$(($(nproc) * 2))"
