#!/usr/bin/env bash
# Cross-builds tessaro.exe for 64-bit Windows with MinGW-w64 into ./build-windows, everything
# it needs included:
#   build-windows/host     native tq_embed and tq_prepare_metadata (run during the build;
#                          TQ_HOST_TOOLS_DIR=<dir> uses ones built elsewhere instead)
#   build-windows/deb-src  Debian's source packages of yaml-cpp and libzip
#   build-windows/deps     yaml-cpp, libzip and GoogleTest built static for MinGW, with links
#                          to the system's header-only nlohmann-json
# A second run skips what is built already. TQ_WINDOWS_BUILD_DIR=<dir> builds tessaro in
# <dir> instead (the release does), with the same dependencies. Arguments before "--" go to the configure step of
# tessaro, those after it name the targets (tessaro by default). TQ_BUILD_TESTS=ON in the
# environment builds the tests as well.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-settings.sh
root="$PWD"
out="$root/build-windows"
deps="$out/deps"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
configure=()
targets=(tessaro)
while [ $# -gt 0 ]; do
  if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
  configure+=("$1"); shift
done

# The Linux packages as well: the native tools are built from the sources.
bash scripts/setup.sh g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev googletest

host="${TQ_HOST_TOOLS_DIR:-}"
if [ -z "$host" ]; then
  host="$out/host"
  echo "Building the native build tools in $host"
  cmake -S "$root" -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF \
    -DTQ_BUILD_EMULATOR=OFF "${werror[@]}" >/dev/null
  cmake --build "$host" --parallel "$jobs" --target tq_embed tq_prepare_metadata
fi

fetch_source() { # PACKAGE: unpacked into deb-src/PACKAGE-VERSION, once
  local package="$1"
  if compgen -G "$out/deb-src/$package-*/CMakeLists.txt" >/dev/null; then return; fi
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    local codename uri
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    # The mirror apt already uses for the binary packages, since it may be the only one
    # reachable.
    uri="$( { grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
      grep -hs '^deb ' /etc/apt/sources.list | awk '$2 !~ /^\[/ {print $2}'; } |
      grep -v security | head -1 || true)"
    echo "Adding Debian's source packages to apt (/etc/apt/sources.list.d/tessaro-deb-src.sources)"
    cat >/etc/apt/sources.list.d/tessaro-deb-src.sources <<EOF
Types: deb-src
URIs: ${uri:-http://deb.debian.org/debian}
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt-get update -qq
  fi
  mkdir -p "$out/deb-src"
  # apt's download user cannot write here when run as root; it falls back to root, quietly.
  (cd "$out/deb-src" && apt-get source -qq "$package" 2>&1 | grep -v "^W: Download is performed unsandboxed" || true)
  compgen -G "$out/deb-src/$package-*/CMakeLists.txt" >/dev/null || {
    echo "apt-get source $package gave no source tree in $out/deb-src" >&2
    exit 1
  }
}

build_dependency() { # NAME SOURCE_DIR MARKER_FILE CMAKE_ARGS...: static, installed into deps
  local name="$1" source="$2" marker="$3"
  shift 3
  if [ -e "$deps/$marker" ]; then return; fi
  echo "Building $name for Windows"
  local log="$out/deps-build/$name.log"
  mkdir -p "$out/deps-build"
  if ! { cmake -S "$source" -B "$out/deps-build/$name" -G Ninja -Wno-dev --no-warn-unused-cli \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTQ_WINDOWS_DEPS_DIR="$deps" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF -DZLIB_USE_STATIC_LIBS=ON "$@" &&
    cmake --build "$out/deps-build/$name" --parallel "$jobs" &&
    cmake --install "$out/deps-build/$name"; } >"$log" 2>&1; then
    tail -40 "$log" >&2
    echo "Building $name failed; the whole output is in $log" >&2
    exit 1
  fi
}

# The header-only library is the system's: its headers and package files are linked
# into the prefix, where the toolchain looks, so no other host header reaches MinGW.
mkdir -p "$deps/include" "$deps/lib/pkgconfig" "$deps/share/cmake"
ln -sfn /usr/include/nlohmann "$deps/include/nlohmann"
if [ ! -e "$deps/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ]; then
  # Copied, not linked: the package finds its headers relative to where it lies.
  cp -r /usr/share/cmake/nlohmann_json "$deps/share/cmake/"
fi

fetch_source yaml-cpp
build_dependency yaml-cpp "$(compgen -G "$out/deb-src/yaml-cpp-*/CMakeLists.txt" | head -1 | xargs dirname)" \
  lib/libyaml-cpp.a -DYAML_CPP_BUILD_TESTS=OFF -DYAML_CPP_BUILD_TOOLS=OFF \
  -DYAML_CPP_BUILD_CONTRIB=OFF
fetch_source libzip
# Only deflate: the archives the plug-in unpacks use nothing else.
build_dependency libzip "$(compgen -G "$out/deb-src/libzip-*/CMakeLists.txt" | head -1 | xargs dirname)" \
  lib/libzip.a -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
build_dependency googletest /usr/src/googletest lib/libgtest.a

build="${TQ_WINDOWS_BUILD_DIR:-$out}"
echo "Building ${targets[*]} for Windows in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTQ_WINDOWS_DEPS_DIR="$deps" -DTQ_HOST_TOOLS_DIR="$host" -DCMAKE_BUILD_TYPE=Release \
  -DTQ_BUILD_TESTS="${TQ_BUILD_TESTS:-OFF}" -DZLIB_USE_STATIC_LIBS=ON --no-warn-unused-cli \
  "${werror[@]}" "${configure[@]}" >/dev/null
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"
