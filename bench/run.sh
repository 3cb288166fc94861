#!/usr/bin/env bash
# Side-by-side figures of the built executable (run after scripts/build.sh), in one run:
#   tessaro SendMetadata                       beside /bin/true
#   tessaro clusters -s, 10 clusters over HTTPS, SSL_CERT_FILE naming a one-certificate CA
#     file and naming the system bundle (with the emulator's CA added)
#   tessaro clusters -s and clusters --json -s, 1,000 and 10,000 clusters
# each listing beside one curl of the listing and beside one curl fetching "/v1/config" and
# "/v1/clusters" on one connection. For every workload: the median of the wall-time ratios
# of alternating rounds (hyperfine), the median peak memory (/usr/bin/time) and the
# instruction counts (callgrind), which do not depend on how busy the machine is.
# Goals: SendMetadata <= 1.3x /bin/true, < 1 M instructions, < 4 MB; clusters -s (10)
# <= 1.1x the two-URL curl in time and instructions, memory at most curl's; 10,000
# clusters: -s <= 3x the listing curl and < 200 M instructions, --json < 300 M, < 40 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
rounds="${ROUNDS:-10}"   # alternating rounds
runs="${RUNS:-5}"        # runs of each command per round
system_bundle="${SYSTEM_BUNDLE:-/etc/ssl/certs/ca-certificates.crt}"

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v jq >/dev/null || need+=(jq)
command -v curl >/dev/null || need+=(curl)
command -v valgrind >/dev/null || need+=(valgrind)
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
bundle="$work/bundle.pem"
cat "$system_bundle" "$ca" >"$bundle"

export CORVEL_HOME="$home" SSL_CERT_FILE="$ca" TQ_PLUGIN_REPOSITORY_URL="$url" CORVEL_COLOR=false
control() {
  if [ "$1" = GET ]; then
    curl -fsS --cacert "$ca" "$url/_emulator/$2"
  else
    curl -fsS --cacert "$ca" -X "$1" -H 'Content-Type: application/json' -d "${3:-{\}}" \
      "$url/_emulator/$2"
  fi
}

# Median over alternating rounds of the wall-time ratios of the first command line to each
# of the others; prints the first's median time in ms, then one ratio per other.
alternating() {
  local i
  for i in $(seq "$rounds"); do
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/h.json" "$@" >/dev/null 2>&1
    jq -r '[.results[].median] | [.[0] * 1000] + [.[0] / .[1:][]] | @tsv' "$work/h.json"
  done >"$work/rounds"
  local columns
  columns="$(head -n 1 "$work/rounds" | awk '{print NF}')"
  for i in $(seq "$columns"); do
    cut -f "$i" "$work/rounds" | sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'
  done | paste -sd ' '
}
# Median peak resident memory in KiB over five runs.
peak() {
  for _ in 1 2 3 4 5; do
    # Run directly: a shell that execs the command would count its own memory too.
    eval "/usr/bin/time -f %M -o '$work/mem' $1" >/dev/null 2>&1 || true
    tail -n 1 "$work/mem"
  done | sort -n | sed -n 3p
}
# Instructions of one run, in millions.
instructions() {
  eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null $1" 2>&1 >/dev/null |
    awk '/Collected :/ {printf "%.2f", $4 / 1e6}'
}

header() {
  printf '\n%-34s %9s %9s %9s %9s %9s\n' "$1" "ms" "ratio" "KiB" "M instr" "ratio"
}
line() {  # label, median ms, time ratio, KiB, M instructions, instruction ratio
  printf '%-34s %9.2f %9s %9d %9.2f %9s\n' "$1" "$2" "$3" "$4" "$5" "$6"
}
# One workload: tessaro's command line beside each baseline (label and command line pairs).
compare() {
  local label="$1" command="$2"
  shift 2
  local labels=() commands=()
  while [ $# -gt 0 ]; do
    labels+=("$1")
    commands+=("$2")
    shift 2
  done
  local times ms mine i base_instr base_ms
  times=($(alternating "$command" "${commands[@]}"))
  ms="${times[0]}"
  mine="$(instructions "$command")"
  header "$label"
  line "tessaro" "$ms" "" "$(peak "$command")" "$mine" ""
  for i in "${!commands[@]}"; do
    base_instr="$(instructions "${commands[$i]}")"
    base_ms="$(jq -n "$ms / ${times[$((i + 1))]}")"
    line "${labels[$i]}" "$base_ms" "$(printf '%.2fx' "${times[$((i + 1))]}")" \
      "$(peak "${commands[$i]}")" "$base_instr" "$(jq -rn "$mine / $base_instr * 100 | round / 100 | tostring + \"x\"")"
  done
}

# The curls of a listing, with the headers tessaro itself sent, from the emulator's record.
curl_headers() {
  control GET 'requests?path=/v1/clusters' |
    jq -r '[.requests[] | select(.method == "GET")][-1].headers | to_entries[] |
      select(.key | test("^(authorization|x-auth-refresh-token|x-auth-resource-account|x-auth-resource-space|x-region|accept)$"; "i")) |
      "-H \u0027\(.key): \(.value)\u0027"' | paste -sd ' '
}

echo "Machine: $(nproc) cores, load: $(uptime | sed 's/.*load average: //')"
echo "$rounds alternating rounds of $runs runs; ratio = tessaro's median time over the baseline's."
echo "Time and instruction ratios are tessaro's over the baseline's (below 1: tessaro is faster)."

compare "SendMetadata" "$build/tessaro SendMetadata" "/bin/true" "/bin/true"

seed() {
  control POST reset >/dev/null
  control POST seed "{\"clusters\": $1, \"workers\": 1}" >/dev/null
  "$build/tessaro" clusters -s >/dev/null  # fills the dedicated-account cache
  local lines
  lines="$("$build/tessaro" clusters -s | wc -l)"
  [ "$lines" -eq $(($1 + 1)) ] || { echo "clusters -s printed $lines lines" >&2; exit 1; }
}

listing() {  # label, CA file, tessaro arguments
  local h one two
  h="$(curl_headers)"
  one="curl -fsS --cacert $2 $h $url/v1/clusters -o /dev/null"
  two="curl -fsS --cacert $2 $h $url/v1/config $url/v1/clusters -o /dev/null -o /dev/null"
  local saved="$SSL_CERT_FILE"
  export SSL_CERT_FILE="$2"
  compare "$1" "$build/tessaro clusters $3" \
    "curl (listing)" "$one" "curl (config + listing)" "$two"
  export SSL_CERT_FILE="$saved"
}

seed 10
listing "clusters -s (10), one-CA file" "$ca" "-s"
listing "clusters -s (10), system bundle" "$bundle" "-s"
for count in 1000 10000; do
  seed "$count"
  listing "clusters -s ($count)" "$ca" "-s"
  listing "clusters --json -s ($count)" "$ca" "--json -s"
done
echo
echo "Load after the run: $(uptime | sed 's/.*load average: //')"
