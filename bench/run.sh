#!/usr/bin/env bash
# Side-by-side timings of the built executable (run after scripts/build.sh):
#   tessaro SendMetadata            beside /bin/true
#   tessaro clusters -s (10, 10000) beside one curl of the same listing, over HTTPS
# Median wall time (hyperfine) and median peak memory (/usr/bin/time -f %M) of each, and
# the paired ratios. Goals: SendMetadata within 2x of /bin/true; clusters -s within 1.2x of
# curl with 10 clusters and within 2x with 10,000; under 16 MB peak with 10 clusters.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
runs="${RUNS:-30}"

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v jq >/dev/null || need+=(jq)
command -v curl >/dev/null || need+=(curl)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi
for program in tessaro tessaro-emulator; do
  [ -x "$build/$program" ] || { echo "$build/$program is missing: run scripts/build.sh" >&2; exit 1; }
done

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

"$build/tessaro-emulator" --tls --port 0 --quiet --ready-delay 0 --cert-dir "$work/certs" \
  >"$work/emulator.out" 2>"$work/emulator.err" &
emulator_pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/emulator.out")" -ge 2 ] && break
  sleep 0.1
done
url="$(sed -n 1p "$work/emulator.out")"
ca="$(sed -n 2p "$work/emulator.out" | sed 's/^CA certificate: //')"
[ -f "$ca" ] || { echo "the emulator did not start" >&2; cat "$work/emulator.err" >&2; exit 1; }
"$build/tessaro-emulator" login --home "$home" --url "$url" --ca-cert "$ca" >/dev/null

export CORVEL_HOME="$home" SSL_CERT_FILE="$ca" TQ_PLUGIN_REPOSITORY_URL="$url" CORVEL_COLOR=false
control() {
  if [ "$1" = GET ]; then
    curl -fsS --cacert "$ca" "$url/_emulator/$2"
  else
    curl -fsS --cacert "$ca" -X "$1" -H 'Content-Type: application/json' -d "${3:-{\}}" \
      "$url/_emulator/$2"
  fi
}

# Median wall time in milliseconds of a shell command line.
median_ms() {
  hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/h.json" "$1" >/dev/null 2>&1
  jq '.results[0].median * 1000' "$work/h.json"
}
# Median peak resident memory in KiB over five runs.
peak_kib() {
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f %M -o "$work/mem" bash -c "$1 >/dev/null 2>&1" || true
    tail -n 1 "$work/mem"
  done | sort -n | sed -n 3p
}
# /usr/bin/time measures the bash wrapper too; exec removes it from the picture.
peak() { peak_kib "exec $1"; }

row() {  # label, command, baseline label, baseline command
  local a b ma mb
  a="$(median_ms "$2")"
  b="$(median_ms "$4")"
  ma="$(peak "$2")"
  mb="$(peak "$4")"
  printf '%-28s %9.2f ms %7d KiB   %-22s %9.2f ms %7d KiB   ratio %5.2f\n' \
    "$1" "$a" "$ma" "$3" "$b" "$mb" "$(jq -n "$a / $b")"
}

listing_curl() {
  # The headers tessaro itself sent for the listing, taken from the emulator's record.
  local headers
  headers="$(control GET 'requests?path=/v1/clusters' |
    jq -r '[.requests[] | select(.method == "GET")][-1].headers | to_entries[] |
      select(.key | test("^(authorization|x-auth-refresh-token|x-auth-resource-account|x-auth-resource-space|x-region|accept|content-type)$"; "i")) |
      "-H \u0027\(.key): \(.value)\u0027"' | paste -sd ' ')"
  echo "curl -fsS --cacert $ca $headers $url/v1/clusters -o /dev/null"
}

echo "Machine: $(nproc) cores, shared and possibly loaded; $runs runs per command."
row "tessaro SendMetadata" "$build/tessaro SendMetadata" "/bin/true" "/bin/true"

for count in 10 10000; do
  control POST reset >/dev/null
  control POST seed "{\"clusters\": $count, \"workers\": 1}" >/dev/null
  "$build/tessaro" clusters -s >/dev/null  # fills the dedicated-account cache
  lines="$("$build/tessaro" clusters -s | wc -l)"
  [ "$lines" -eq $((count + 1)) ] || { echo "clusters -s printed $lines lines" >&2; exit 1; }
  row "tessaro clusters -s ($count)" "$build/tessaro clusters -s" "curl ($count)" "$(listing_curl)"
done
echo "Goals: SendMetadata ratio <= 2; clusters ratio <= 1.2 (10) and <= 2 (10000);" \
  "peak memory < 16384 KiB with 10 clusters."
