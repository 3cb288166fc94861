#!/usr/bin/env bash
# Fails, listing them, when C++ sources of the repository are not formatted the way its
# .clang-format says; `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh clang-format
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests tools bench -name '*.cpp' -o -name '*.h' | sort)
fi
# One run for all: its report names each file, at every line that would change.
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  echo "Not formatted with .clang-format (clang-format -i FILE formats one):" >&2
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/  \1/p' <<<"$report" | sort -u >&2
  exit 1
fi
echo "${#files[@]} sources formatted"
