#!/usr/bin/env bash
# CTest's runner of the Windows test programs (the toolchain's CMAKE_CROSSCOMPILING_EMULATOR):
#   wine-run.sh WINE PROGRAM.exe [ARGUMENTS...]
# Under load Wine now and then fails to start a program at all: it ends at once, with a failure
# status and no output, before the program has run (a test program that runs always writes
# its own lines first). That is not a test result, so it is said as such and the start is tried
# once more; a second such start fails the test with the same words.
set -uo pipefail
wine=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2; do
  "$wine" "$@" 2>&1 | tee "$output"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$output" ]; then exit "$status"; fi
  if [ "$attempt" -eq 1 ]; then
    echo "wine-run: Wine did not start $1 (status $status, no output); starting it once more"
  else
    echo "wine-run: Wine did not start $1 the second time either (status $status, no output)"
  fi
done
exit "$status"
