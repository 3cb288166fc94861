#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when missing, and
# those named as arguments.
set -euo pipefail
packages=(g++ cmake make ninja-build pkg-config libcurl4-openssl-dev nlohmann-json3-dev libyaml-cpp-dev
  libzip-dev zlib1g-dev libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev curl
  groff-base bsdutils "$@")
# The tests run the real kubectl; one installed from elsewhere (a cloud SDK, say) will do.
command -v kubectl >/dev/null 2>&1 || packages+=(kubernetes-client)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi
