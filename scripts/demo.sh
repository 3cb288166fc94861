#!/usr/bin/env bash
# The main job: builds tessaro and shows what it answers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

# A throw-away host directory, so the demo neither reads nor changes the user's own.
home="$(mktemp -d)"
metadata="$(mktemp)"
trap 'rm -rf "$home" "$metadata"' EXIT
tessaro() { CORVEL_HOME="$home" ./build/tessaro "$@"; }

status=0
tessaro SendMetadata >"$metadata" || status=$?
echo "== tessaro SendMetadata: exit status $status, $(wc -c <"$metadata") bytes of compact JSON"
head -c 700 "$metadata"
echo " ..."
echo "== the $(grep -o '"Namespace":"tq","Name":"[^"]*"' "$metadata" | wc -l) commands it declares, in order:"
grep -o '"Namespace":"tq","Name":"[^"]*"' "$metadata" | sed 's/.*"Name":"\([^"]*\)"/\1/' |
  paste -sd ' ' | fold -s -w 100
