#!/usr/bin/env bash
# Installs what the arm64 cross build and its smoke run under qemu need, when missing: the
# cross compiler, qemu's user-mode emulator and the arm64 libraries beside the amd64 ones
# (multiarch), the emulator's cpp-httplib and OpenSSL among them. yaml-cpp's -dev package cannot be installed for two architectures at once
# (installing the arm64 one removes the amd64 one), so its arm64 files are unpacked into
# TQ_ARM64_DEV_DIR instead, which the toolchain file searches.
set -euo pipefail
bash "$(dirname "$0")/setup.sh"
dev_dir="${TQ_ARM64_DEV_DIR:-/opt/tessaro-arm64}"
packages=(g++-aarch64-linux-gnu qemu-user-static libc6:arm64 libstdc++6:arm64
  libcurl4-openssl-dev:arm64 libzip-dev:arm64 zlib1g-dev:arm64 libyaml-cpp0.7:arm64
  libcpp-httplib-dev:arm64 libssl-dev:arm64)
unpacked=(libyaml-cpp-dev:arm64)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$(cat "$dev_dir/.unpacked" 2>/dev/null)" != "${unpacked[*]}" ]; then
  dpkg --print-foreign-architectures | grep -qx arm64 || dpkg --add-architecture arm64
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # --no-remove: never trade an installed amd64 package for its arm64 twin.
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-remove \
    -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi
if [ "$(cat "$dev_dir/.unpacked" 2>/dev/null)" != "${unpacked[*]}" ]; then
  echo "Unpacking into $dev_dir: ${unpacked[*]}"
  download="$(mktemp -d)"
  chmod 755 "$download"
  (cd "$download" && apt-get download -qq "${unpacked[@]}" 2>/dev/null)
  rm -rf "$dev_dir"
  mkdir -p "$dev_dir"
  for deb in "$download"/*.deb; do dpkg-deb -x "$deb" "$dev_dir"; done
  rm -rf "$download"
  # Its CMake files name the shared library, which the runtime package installed.
  for lib in /usr/lib/aarch64-linux-gnu/libyaml-cpp.so.*; do
    if [ -e "$lib" ]; then ln -sf "$lib" "$dev_dir/usr/lib/aarch64-linux-gnu/"; fi
  done
  echo "${unpacked[*]}" >"$dev_dir/.unpacked"
fi
