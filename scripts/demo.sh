#!/usr/bin/env bash
# The main job: builds tessaro and the service emulator, logs a throw-away host home in to
# the emulator and runs, in order, every command of the README's walk ("Trying it against
# the emulator"), kubectl included. It stops with status 1 at the first command that fails.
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

# The emulator picks a free loopback port and serves HTTPS with a test CA; it prints its
# URL and the CA file on its first two lines.
./build/tessaro-emulator --tls --port 0 --ready-delay 0 --cert-dir "$work/certs" \
  >"$work/emulator.out" 2>"$work/emulator.err" &
emulator_pid=$!
for _ in $(seq 100); do
  [ "$(wc -l <"$work/emulator.out")" -ge 2 ] && break
  sleep 0.1
done
url="$(head -n 1 "$work/emulator.out")"
case "$url" in
  https://*) ;;
  *) echo "the emulator did not start:" >&2; cat "$work/emulator.err" >&2; exit 1 ;;
esac
echo "== emulator at $url"

# As the README's walk sets them: the emulator stands in for the production endpoint
# (so region-set stays on it) and for the plug-in repository, and its CA is trusted.
export CORVEL_HOME="$home"
export SSL_CERT_FILE="$work/certs/ca.pem"
export TQ_PRODUCTION_ENDPOINT="$url"
export TQ_PLUGIN_REPOSITORY_URL="$url"

curl -fsS --cacert "$SSL_CERT_FILE" -X POST -H 'Content-Type: application/json' \
  -d '{"clusters": 3, "workers": 2}' "$url/_emulator/seed" >/dev/null
./build/tessaro-emulator login --home "$home" --url "$url" --no-plugin-settings

# Runs one command as the host would, shows its output and status, and keeps the output
# in $out for the steps that take an ID from it. Standard input is the first argument.
out=""
run_with_input() {
  local input="$1"
  shift
  echo
  echo "\$ cv tq $*"
  local status=0
  out="$(printf '%s' "$input" | ./build/tessaro "$@")" || status=$?
  printf '%s\n' "$out"
  echo "(exit status $status)"
  if [ "$status" -ne 0 ]; then
    echo "demo: \"cv tq $*\" failed" >&2
    exit 1
  fi
}
run() { run_with_input "" "$@"; }
# The first column of the table rows below the heading that begins with $1 in $out.
column() { awk -v heading="$1" 'seen && $1 != "" { print $1 } index($0, heading) == 1 { seen = 1 }' <<<"$out"; }

run init --host "$url"
run clusters
# One 503 from the service: the listing rides it out, and the trace shows the retry.
curl -fsS --cacert "$SSL_CERT_FILE" -X POST -H 'Content-Type: application/json' \
  -d '{"method": "GET", "path": "/v1/clusters", "status": 503}' "$url/_emulator/answers" >/dev/null
echo
echo "\$ cv tq clusters -s    # answered 503 once"
CORVEL_TRACE=/dev/stderr ./build/tessaro clusters -s 2>&1 | grep '^Retrying' ||
  { echo "demo: the listing was not tried again" >&2; exit 1; }
run cluster-get cluster-00001 --showResources
run kube-versions
# New clusters take 3 s to deploy while c1 is created and waited for; a pipe gets a line for
# each new state ("Waiting for cluster c1: deploying, ...") and the one that ends the wait.
emulator_settings() {
  curl -fsS --cacert "$SSL_CERT_FILE" -X PUT -H 'Content-Type: application/json' \
    -d "{\"readyDelaySeconds\": $1}" "$url/_emulator/settings" >/dev/null
}
emulator_settings 3
run cluster-create --name c1 --wait
grep -q '^Cluster c1 is normal (' <<<"$out" || { echo "demo: c1 was not waited for" >&2; exit 1; }
emulator_settings 0
run cluster-config cluster-00001
# --merge writes kubectl's own configuration, here below a throw-away home: the user's own
# ~/.kube (and a KUBECONFIG of theirs) is never touched.
kube_home="$work/kube-home"
mkdir -p "$kube_home"
HOME="$kube_home" KUBECONFIG="" run cluster-config cluster-00001 --merge
echo
echo "\$ kubectl get nodes"
if command -v kubectl >/dev/null 2>&1; then
  status=0
  HOME="$kube_home" KUBECONFIG="" kubectl get nodes || status=$?
  echo "(exit status $status)"
  if [ "$status" -ne 0 ]; then
    echo "demo: \"kubectl get nodes\" failed" >&2
    exit 1
  fi
else
  echo "(skipped: kubectl is not installed; scripts/setup.sh installs Debian's kubernetes-client)"
fi
run workers cluster-00001
worker="$(column ID | sed -n 1p)"
run worker-reboot cluster-00001 "$worker" --hard -f
run albs --cluster cluster-00001
run vlans dal10
vlan="$(column ID | sed -n 1p)"
run cluster-subnet-create cluster-00001 16 "$vlan"
run cluster-get cluster-00001 --showResources
run logging-config-create cluster-00001 -n default --type syslog --hostname logs.example
run logging-config-get cluster-00001
run regions
# region-set asks for the number of a region (names sorted); the demo answers us-south's.
choice="$(column "Region Name" | LC_ALL=C sort | grep -nx us-south | cut -d: -f1)"
run_with_input "$choice"$'\n' region-set
run locations -s
run cluster-update cluster-00001 -f
run cluster-rm c1 -f
echo
echo "== every command ended with status 0"
