#!/usr/bin/env bash
# One configure (CMake preset "default": Ninja, Release, tests and emulator) and one parallel
# build into ./build. Arguments before "--" go to the configure step, those after it name the
# targets (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
bash scripts/setup.sh
configure=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  configure+=("$1"); shift
done
cmake --preset default "${werror[@]}" "${configure[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build --preset default --parallel "$jobs" --target "${targets[@]}"
else
  cmake --build --preset default --parallel "$jobs"
fi
