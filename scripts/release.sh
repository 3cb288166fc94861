#!/usr/bin/env bash
# Builds the release of one build number into dist/: for linux-amd64 and linux-arm64 (cross
# built) an archive with the executable, README.md and LICENSE and a Debian package, for
# windows-amd64 (cross built with MinGW) a zip of the same three files, then SHA256SUMS and
# the repository listing entry listing.json (scripts/release-listing.sh). Each platform
# builds afresh in its own directory (build-release-PLATFORM), tests off, so ./build and
# ./build-windows are left alone (the Windows build reuses the dependencies built there).
# Usage: scripts/release.sh [BUILD_NUMBER] (default: the PluginBuildNumber default of
# CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
default=$(sed -n 's/^set(PluginBuildNumber "\([0-9]*\)".*/\1/p' CMakeLists.txt)
build_number=${1:-$default}
if ! [[ $build_number =~ ^[0-9]+$ ]] || [ $# -gt 1 ]; then
  echo "usage: $0 [BUILD_NUMBER]" >&2
  exit 2
fi
version=0.1.$build_number
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  echo "$0: the work tree has uncommitted changes; a release is built from a commit" >&2
  exit 1
fi

bash scripts/setup-arm64.sh
bash scripts/setup.sh zip
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# With ccache, objects compiled file by file are shared from one release build to the next.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_UNITY_BUILD=OFF)
fi
# Archives the same from the same commit: file times, owners and order fixed.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

rm -rf dist
mkdir dist
for arch in amd64 arm64; do
  dir=build-release-$arch
  toolchain=()
  [ "$arch" = arm64 ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
  rm -rf "$dir"
  cmake -S . -B "$dir" "${generator[@]}" "${toolchain[@]}" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_EMULATOR=OFF \
    -DPluginBuildNumber="$build_number" >/dev/null
  cmake --build "$dir" --parallel "$jobs" --target tessaro
  if [ -f scripts/check-glibc.sh ]; then
    objdump=objdump
    [ "$arch" = arm64 ] && objdump=aarch64-linux-gnu-objdump
    OBJDUMP=$objdump bash scripts/check-glibc.sh "$dir/tessaro" 2.28
  fi

  name=tessaro-$version-linux-$arch
  mkdir -p "$dir/$name"
  # Shipped without the symbol table (a sixth smaller); ./build keeps it for debugging.
  cmake --install "$dir" --strip --prefix "$dir/stage" >/dev/null
  cp "$dir/stage/bin/tessaro" README.md LICENSE "$dir/$name/"
  tar -C "$dir" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -cf - "$name" | gzip -n >"dist/$name.tar.gz"
  (cd "$dir" && cpack -G DEB -B package >/dev/null)
  mv "$dir/package/tessaro_${version}_$arch.deb" dist/
done

dir=build-release-windows
rm -rf "$dir"
TQ_WINDOWS_BUILD_DIR="$PWD/$dir" TQ_HOST_TOOLS_DIR="$PWD/build-release-amd64" bash scripts/build-windows.sh -DPluginBuildNumber="$build_number"
name=tessaro-$version-windows-amd64
mkdir -p "$dir/$name"
x86_64-w64-mingw32-strip -o "$dir/$name/tessaro.exe" "$dir/tessaro.exe"
cp README.md LICENSE "$dir/$name/"
touch -d "@$SOURCE_DATE_EPOCH" "$dir/$name" "$dir/$name"/*
# Names listed in order and times in UTC, so the same commit gives the same zip.
(cd "$dir" && TZ=UTC zip -X -q "../dist/$name.zip" "$name/" "$name/LICENSE" "$name/README.md" \
  "$name/tessaro.exe")

bash scripts/release-listing.sh dist "$version"
ls -l dist
