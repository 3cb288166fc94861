#!/usr/bin/env bash
# One configure and one parallel build into ./build. Arguments before "--" go to the
# configure step, those after it name the targets (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
configure=()
targets=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  configure+=("$1"); shift
done
# Ninja when installed, unless ./build was configured with another generator.
generator=()
if command -v ninja >/dev/null && ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' build/CMakeCache.txt; then
  generator=(-G Ninja)
fi
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=Release "${configure[@]}" >/dev/null
if [ ${#targets[@]} -gt 0 ]; then
  cmake --build build --parallel "$(nproc)" --target "${targets[@]}"
else
  cmake --build build --parallel "$(nproc)"
fi
