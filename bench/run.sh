#!/usr/bin/env bash
# Side-by-side figures of the built executable (run after scripts/build.sh), in one run:
#   tessaro SendMetadata                       beside /bin/true
#   tessaro clusters -s, 10 clusters over HTTPS, SSL_CERT_FILE naming a one-certificate CA
#     file and naming the system bundle (with the emulator's CA added)
#   tessaro clusters -s and clusters --json -s, 1,000 and 10,000 clusters
#   tessaro workers -s and workers --json -s, one cluster of 10,000 workers
# each listing beside one curl of the listing and beside one curl fetching "/v1/config" and
# the listing on one connection. For every workload: the median of the wall-time ratios of
# alternating rounds (hyperfine), the median peak memory (/usr/bin/time) and the instruction
# counts (callgrind), which do not depend on how busy the machine is. Each ratio is printed
# beside its goal, with "ok" or "MISSED":
#   SendMetadata: <= 1.3x /bin/true in time, < 1 M instructions, < 4 MB
#   clusters -s (10): <= 1.1x the two-URL curl in time and instructions, memory at most its
#   10,000 clusters or workers, beside the listing curl: -s <= 1.5x its time, <= 1.8x its
#     instructions; --json -s <= 1.7x and <= 2.1x; both at most 2x its peak memory
#   1,000 clusters: -s and --json -s <= 1.2x the listing curl's time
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
  printf '\n%-26s %8s %7s %6s %3s %8s %6s %5s %3s %8s %6s %6s %3s\n' "$1" "ms" "time" "goal" "" \
    "KiB" "mem" "goal" "" "M instr" "instr" "goal" ""
}
# A ratio beside its goal (empty: none): "1.23x", "1.5x" and "ok" or "MISSED".
judged() {  # ratio, goal
  local verdict=""
  [ -n "$2" ] && verdict="$(awk -v r="$1" -v g="$2" 'BEGIN {print (r <= g ? "ok" : "MISSED")}')"
  printf '%6.2fx %5s %-6s' "$1" "${2:+$2x}" "$verdict"
}
# One workload: tessaro's command line beside each baseline, given as label, command line
# and the goals for the time, memory and instruction ratios (empty: none).
compare() {
  local label="$1" command="$2"
  shift 2
  local labels=() commands=() goals=()
  while [ $# -gt 0 ]; do
    labels+=("$1")
    commands+=("$2")
    goals+=("$3|$4|$5")
    shift 5
  done
  local times ms mine kib i base_instr base_kib time_goal mem_goal instr_goal
  times=($(alternating "$command" "${commands[@]}"))
  ms="${times[0]}"
  mine="$(instructions "$command")"
  kib="$(peak "$command")"
  header "$label"
  printf '%-26s %8.2f %24s %8d %21s %8.2f\n' "tessaro" "$ms" "" "$kib" "" "$mine"
  for i in "${!commands[@]}"; do
    IFS='|' read -r time_goal mem_goal instr_goal <<<"${goals[$i]}"
    base_instr="$(instructions "${commands[$i]}")"
    base_kib="$(peak "${commands[$i]}")"
    printf '%-26s %8.2f %s %8d %s %8.2f %s\n' "${labels[$i]}" \
      "$(jq -n "$ms / ${times[$((i + 1))]}")" "$(judged "${times[$((i + 1))]}" "$time_goal")" \
      "$base_kib" "$(judged "$(jq -n "$kib / $base_kib")" "$mem_goal")" \
      "$base_instr" "$(judged "$(jq -n "$mine / $base_instr")" "$instr_goal")"
  done
}

# The curls of a listing (its path below /v1), with the headers tessaro itself sent, from
# the emulator's record.
curl_headers() {
  control GET "requests?path=/v1$1" |
    jq -r '[.requests[] | select(.method == "GET")][-1].headers | to_entries[] |
      select(.key | test("^(authorization|x-auth-refresh-token|x-auth-resource-account|x-auth-resource-space|x-region|accept)$"; "i")) |
      "-H \u0027\(.key): \(.value)\u0027"' | paste -sd ' '
}

echo "Machine: $(nproc) cores, load: $(uptime | sed 's/.*load average: //')"
echo "$rounds alternating rounds of $runs runs; ratio = tessaro's median time over the baseline's."
echo "Time and instruction ratios are tessaro's over the baseline's (below 1: tessaro is faster)."

compare "SendMetadata" "$build/tessaro SendMetadata" "/bin/true" "/bin/true" 1.3 "" ""
metadata_instr="$(instructions "$build/tessaro SendMetadata")"
metadata_kib="$(peak "$build/tessaro SendMetadata")"
echo "SendMetadata: $metadata_instr M instructions (goal < 1), $metadata_kib KiB (goal < 4096):" \
  "$(awk -v i="$metadata_instr" -v k="$metadata_kib" 'BEGIN {print (i < 1 && k < 4096 ? "ok" : "MISSED")}')"

seed() {  # clusters, workers of each
  control POST reset >/dev/null
  control POST seed "{\"clusters\": $1, \"workers\": $2}" >/dev/null
  "$build/tessaro" clusters -s >/dev/null  # fills the dedicated-account cache
  local lines
  lines="$("$build/tessaro" clusters -s | wc -l)"
  [ "$lines" -eq $(($1 + 1)) ] || { echo "clusters -s printed $lines lines" >&2; exit 1; }
}

# One listing: label, CA file, the listing's path, tessaro's arguments, then the goals for
# the listing curl and for the two-URL curl (time, memory, instructions each; "" for none).
listing() {
  local h one two
  h="$(curl_headers "$3")"
  one="curl -fsS --cacert $2 $h $url/v1$3 -o /dev/null"
  two="curl -fsS --cacert $2 $h $url/v1/config $url/v1$3 -o /dev/null -o /dev/null"
  local saved="$SSL_CERT_FILE"
  export SSL_CERT_FILE="$2"
  compare "$1" "$build/tessaro $4" \
    "curl (listing)" "$one" "$5" "$6" "$7" "curl (config + listing)" "$two" "$8" "$9" "${10}"
  export SSL_CERT_FILE="$saved"
}

seed 10 1
listing "clusters -s (10), one-CA file" "$ca" /clusters "clusters -s" "" "" "" 1.1 1 1.1
listing "clusters -s (10), system bundle" "$bundle" /clusters "clusters -s" "" "" "" 1.1 1 1.1
seed 1000 1
listing "clusters -s (1000)" "$ca" /clusters "clusters -s" 1.2 "" "" "" "" ""
listing "clusters --json -s (1000)" "$ca" /clusters "clusters --json -s" 1.2 "" "" "" "" ""
seed 10000 1
listing "clusters -s (10000)" "$ca" /clusters "clusters -s" 1.5 2 1.8 "" "" ""
listing "clusters --json -s (10000)" "$ca" /clusters "clusters --json -s" 1.7 2 2.1 "" "" ""
seed 1 10000
workers=/clusters/cluster-00001/workers
"$build/tessaro" workers -s cluster-00001 >/dev/null
listing "workers -s (10000)" "$ca" "$workers" "workers -s cluster-00001" 1.5 2 1.8 "" "" ""
listing "workers --json -s (10000)" "$ca" "$workers" "workers --json -s cluster-00001" \
  1.7 2 2.1 "" "" ""
echo
echo "Load after the run: $(uptime | sed 's/.*load average: //')"
