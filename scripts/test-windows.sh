#!/usr/bin/env bash
# Cross-builds tessaro.exe and the Windows unit tests and runs them under Wine
# (scripts/test-windows-units.sh), then the native tests that drive tessaro.exe against the
# native emulator (tests/wine, label "wine" in ./build, which is built first when it is not
# there). The Wine prefix is build-windows/.wine.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
root="$PWD"
[ -x build/tessaro-emulator ] && [ -x build/tq_embed ] || bash scripts/build.sh

# The native build's tools serve the cross build: no second native build.
TQ_HOST_TOOLS_DIR="$root/build" bash scripts/test-windows-units.sh

source scripts/wine-env.sh
trap '"$wineserver" -k 2>/dev/null || true' EXIT
# Tests on: the demo may have configured ./build without them.
cmake -S . -B build "${werror[@]}" -DTQ_BUILD_TESTS=ON \
  -DTQ_WINDOWS_EXE="$root/build-windows/tessaro.exe" >/dev/null
cmake --build build --parallel "$jobs" --target wine_tests
ctest --preset default -L wine --parallel "$((jobs * 2))"
