#!/usr/bin/env bash
# The main job: builds tessaro and shows what it answers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "== tessaro SendMetadata"
./build/tessaro SendMetadata | head -c 600
echo
