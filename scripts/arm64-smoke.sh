#!/usr/bin/env bash
# Cross-builds tessaro for arm64 into build-arm64 and runs it under qemu against the native
# emulator with a throw-away host home: SendMetadata (the same bytes as the native build),
# init, clusters and cluster-config (which opens the arm64 libcurl and libzip). Exits non-zero
# on the first failed step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-arm64.sh

# The native emulator and tessaro, whose metadata the arm64 one must match.
if [ -f build/CMakeCache.txt ]; then
  cmake --build build --parallel "$(nproc)" --target tessaro tessaro-emulator
else
  bash scripts/build.sh -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_EMULATOR=ON -- tessaro tessaro-emulator
fi
generator=()
if command -v ninja >/dev/null && ! grep -qs '^CMAKE_GENERATOR:INTERNAL=' build-arm64/CMakeCache.txt; then
  generator=(-G Ninja)
fi
# A unity build, as ./build: file by file through ccache took twice the time on a cold cache.
cmake -S . -B build-arm64 "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_EMULATOR=OFF >/dev/null
cmake --build build-arm64 --parallel "$(nproc)" --target tessaro

qemu=$(command -v qemu-aarch64-static || command -v qemu-aarch64)
work=$(mktemp -d)
home=$work/home
emulator_pid=""
cleanup() {
  if [ -n "$emulator_pid" ]; then
    kill "$emulator_pid" 2>/dev/null || true
    wait "$emulator_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Loopback only, as in the tests.
export HTTPS_PROXY=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 NO_PROXY=localhost
unset https_proxy http_proxy no_proxy ALL_PROXY all_proxy
export CORVEL_HOME=$home CORVEL_COLOR=false LANG=C

fail() {
  echo "arm64 smoke: $*" >&2
  exit 1
}
# run NAME ARGS...: the arm64 tessaro under qemu; its output in $work/NAME.out.
run() {
  local name=$1 status=0
  shift
  "$qemu" build-arm64/tessaro "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  if [ "$status" -ne 0 ]; then
    cat "$work/$name.out" "$work/$name.err" >&2
    fail "tessaro $* ended with status $status"
  fi
  echo "ok: tessaro $*"
}

run metadata SendMetadata
build/tessaro SendMetadata >"$work/metadata.native"
cmp -s "$work/metadata.out" "$work/metadata.native" ||
  fail "SendMetadata differs from the native build's document"

build/tessaro-emulator --port 0 --quiet --ready-delay 0 --cert-dir "$work/certs" \
  >"$work/emulator.out" 2>"$work/emulator.err" &
emulator_pid=$!
for _ in $(seq 100); do
  [ -s "$work/emulator.out" ] && break
  sleep 0.1
done
url=$(head -n 1 "$work/emulator.out")
case $url in
  http://*) ;;
  *) cat "$work/emulator.err" >&2; fail "the emulator did not start" ;;
esac
export TQ_PLUGIN_REPOSITORY_URL=$url
curl -fsS -X POST -H 'Content-Type: application/json' -d '{"clusters": 2, "workers": 1}' \
  "$url/_emulator/seed" >/dev/null
build/tessaro-emulator login --home "$home" --url "$url" --no-plugin-settings >/dev/null

run init init --host "$url" --insecure
grep -qx OK "$work/init.out" || fail "init did not end with OK: $(cat "$work/init.out")"
run clusters clusters
[ "$(head -n 1 "$work/clusters.out")" = OK ] || fail "clusters: $(cat "$work/clusters.out")"
for name in cluster-00001 cluster-00002; do
  grep -q "^$name " "$work/clusters.out" || fail "clusters does not list $name"
done
run config cluster-config cluster-00001
kubeconfig=$(sed -n 's/^export KUBECONFIG=//p' "$work/config.out")
[ -n "$kubeconfig" ] || fail "cluster-config printed no KUBECONFIG line: $(cat "$work/config.out")"
grep -q '^apiVersion: v1' "$kubeconfig" || fail "cluster-config stored no configuration"
echo "arm64 smoke: passed"
