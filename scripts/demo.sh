#!/usr/bin/env bash
# The main job: builds tessaro and the service emulator, logs a throw-away host home in to
# the emulator and runs the cluster commands against it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only the plug-in and the emulator: the tests are not needed to try it.
bash scripts/build.sh -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_EMULATOR=ON -- tessaro tessaro-emulator

# A throw-away host directory, so the demo neither reads nor changes the user's own.
work="$(mktemp -d)"
home="$work/home"
emulator_pid=""
cleanup() {
  if [ -n "$emulator_pid" ]; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

metadata="$(CORVEL_HOME="$home" ./build/tessaro SendMetadata)"
echo "== tessaro SendMetadata: ${#metadata} bytes of JSON declaring" \
  "$(grep -o '"Namespace":"tq","Name":"[^"]*"' <<<"$metadata" | wc -l) commands"

# The emulator picks a free loopback port and prints its URL on its first line.
./build/tessaro-emulator --port 0 --quiet --ready-delay 0 --cert-dir "$work/certs" \
  >"$work/emulator.out" 2>"$work/emulator.err" &
emulator_pid=$!
for _ in $(seq 100); do
  [ -s "$work/emulator.out" ] && break
  sleep 0.1
done
url="$(head -n 1 "$work/emulator.out")"
case "$url" in
  http://*) ;;
  *) echo "the emulator did not start:" >&2; cat "$work/emulator.err" >&2; exit 1 ;;
esac
echo "== emulator at $url"
curl -fsS -X POST -H 'Content-Type: application/json' -d '{"clusters": 3, "workers": 2}' \
  "$url/_emulator/seed" >/dev/null

./build/tessaro-emulator login --home "$home" --url "$url" --no-plugin-settings

run() {
  echo
  echo "\$ cv tq $*"
  local status=0
  CORVEL_HOME="$home" TQ_PLUGIN_REPOSITORY_URL="$url" ./build/tessaro "$@" || status=$?
  echo "(exit status $status)"
}
run init --host "$url" --insecure
run clusters
run cluster-get cluster-00002
run kube-versions
