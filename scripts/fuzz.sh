#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into ./build-fuzz and runs each
# for SECONDS (default 180) on a corpus in build-fuzz/corpus, seeded from tests/fuzz/seeds.
# Findings (crash-*, timeout-*, oom-*) are written to build-fuzz/findings. Not part of CI.
#   scripts/fuzz.sh [SECONDS [TARGET...]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
seconds=${1:-180}
shift || true
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed" >&2
  exit 1
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
generator=()
command -v ninja >/dev/null && ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' build-fuzz/CMakeCache.txt &&
  generator=(-G Ninja)
cmake -S . -B build-fuzz "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DTQ_BUILD_FUZZ=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_EMULATOR=OFF >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target "${targets[@]}"
mkdir -p build-fuzz/findings
status=0
for t in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$t
  mkdir -p "$corpus"
  echo "== $t for ${seconds}s"
  build-fuzz/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix=build-fuzz/findings/"$t"- -print_final_stats=1 \
    "$corpus" "tests/fuzz/seeds/${t%_fuzz}" || status=1
done
exit $status
