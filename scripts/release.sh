#!/usr/bin/env bash
# Builds the release of one build number into dist/: for linux-amd64 and linux-arm64 (cross
# built) an archive with the executable, its manual page tessaro.1, README.md and LICENSE,
# and a Debian package, and the same two of the emulator (tessaro-emulator with its manual
# page and docs/EMULATOR.md; scripts/package-linux.sh makes all four); for windows-amd64
# (cross built with MinGW) a zip of the executable, README.md and LICENSE; then SHA256SUMS and the repository listing entry listing.json
# (scripts/release-listing.sh). Each platform builds afresh in its own directory
# (build-release-PLATFORM), tests off, so ./build and ./build-windows are left alone (the
# Windows build reuses the dependencies built there).
# Every archive and package is made a second time in another directory under another umask
# and must come out the same, byte for byte; lintian, installed when missing, must find no
# error or warning in the packages.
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
bash scripts/setup.sh zip lintian
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# With ccache, objects compiled file by file are shared from one release build to the next.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_UNITY_BUILD=OFF)
fi
# Archives the same from the same commit: file times, owners, modes and order fixed.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

source scripts/package-linux.sh

# The archives and packages of the plug-in and the emulator of the Linux build in DIR, made in
# WORK and moved to DEST.
package_linux() {
  local dir=$1 arch=$2 work=$3 dest=$4 program
  for program in tessaro tessaro-emulator; do
    package_program no "$program" "$dir" "$arch" "$version" "$work/$program" "$dest"
  done
}

# The zip of the Windows build in DIR, made in WORK and moved to DEST.
package_windows() {
  local dir=$1 work=$2 dest=$3
  local name=tessaro-$version-windows-amd64
  rm -rf "$work"
  mkdir -p "$work/$name"
  x86_64-w64-mingw32-strip -o "$work/$name/tessaro.exe" "$dir/tessaro.exe"
  cp README.md LICENSE "$work/$name/"
  settle "$work/$name" tessaro.exe
  # Names listed in order and times in UTC, so the same commit gives the same zip.
  (cd "$work" && TZ=UTC zip -X -q "$dest/$name.zip" "$name/" "$name/LICENSE" "$name/README.md" \
    "$name/tessaro.exe")
}

# Another umask than this shell's, for the second making of every file.
other_umask=0077
[ "$(umask)" = 0077 ] && other_umask=0002
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
mkdir "$check/dist"

rm -rf dist
mkdir dist
for arch in amd64 arm64; do
  dir=build-release-$arch
  toolchain=()
  [ "$arch" = arm64 ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
  rm -rf "$dir"
  cmake -S . -B "$dir" "${generator[@]}" "${toolchain[@]}" "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_EMULATOR=ON \
    -DPluginBuildNumber="$build_number" >/dev/null
  cmake --build "$dir" --parallel "$jobs"
  if [ -f scripts/check-glibc.sh ]; then
    objdump=objdump
    [ "$arch" = arm64 ] && objdump=aarch64-linux-gnu-objdump
    OBJDUMP=$objdump bash scripts/check-glibc.sh "$dir/tessaro" 2.28
  fi
  # The emulator starts on its platform with the libraries it was linked with (arm64 ones
  # under qemu).
  runner=()
  [ "$arch" = arm64 ] && runner=(qemu-aarch64-static)
  help=$("${runner[@]}" "$dir/tessaro-emulator" --help) || help=""
  if [[ $help != "Usage: tessaro-emulator"* ]]; then
    echo "$0: the $arch emulator does not start" >&2
    exit 1
  fi
  package_linux "$dir" "$arch" "$PWD/$dir/release" "$PWD/dist"
  (umask "$other_umask" && package_linux "$dir" "$arch" "$check/$arch" "$check/dist")
done

dir=build-release-windows
rm -rf "$dir"
TQ_WINDOWS_BUILD_DIR="$PWD/$dir" TQ_HOST_TOOLS_DIR="$PWD/build-release-amd64" bash scripts/build-windows.sh -DPluginBuildNumber="$build_number"
package_windows "$dir" "$PWD/$dir/release" "$PWD/dist"
(umask "$other_umask" && package_windows "$dir" "$check/windows" "$check/dist")

for f in "$check"/dist/*; do
  if ! cmp -s "$f" "dist/${f##*/}"; then
    trap - EXIT
    echo "$0: ${f##*/} differs when made under umask $other_umask in another directory;" \
      "both are kept: dist/${f##*/} and $f" >&2
    exit 1
  fi
done
echo "The archives and packages came out the same under umask $other_umask in another directory"

if command -v lintian >/dev/null; then
  lintian --fail-on error,warning dist/*.deb
  echo "lintian: no error or warning in the packages"
fi

bash scripts/release-listing.sh dist "$version"
ls -l dist
