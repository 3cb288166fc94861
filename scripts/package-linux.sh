#!/usr/bin/env bash
# Makes the Linux archive and Debian package of one program of a build directory, as
# scripts/release.sh ships them:
#   tessaro           tessaro-VERSION-linux-ARCH.tar.gz (the executable, its manual page
#                     tessaro.1, README.md, LICENSE) and tessaro_VERSION_ARCH.deb
#   tessaro-emulator  tessaro-emulator-VERSION-linux-ARCH.tar.gz (the executable, its manual
#                     page tessaro-emulator.1, EMULATOR.md, LICENSE) and
#                     tessaro-emulator_VERSION_ARCH.deb
# Files get fixed modes, owners, order and times (SOURCE_DATE_EPOCH, default: the commit's
# time), so the same commit gives the same bytes under any umask. The files are made in WORK
# (emptied first) and moved to DEST; --archive-only leaves out the package.
# Usage: scripts/package-linux.sh [--archive-only] PROGRAM BUILD_DIR ARCH VERSION WORK DEST
# Sourced (by scripts/release.sh), it only defines `settle` and `package_program`.
set -euo pipefail

# Gives the tree DIR the same modes under any umask (0755 for directories and the listed
# executables, 0644 for files) and the commit's time.
settle() {
  local dir=$1
  shift
  find "$dir" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
  local f
  for f in "$@"; do chmod 0755 "$dir/$f"; done
  find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# package_program ARCHIVE_ONLY PROGRAM BUILD_DIR ARCH VERSION WORK DEST, from the repository
# root.
package_program() {
  local archive_only=$1 program=$2 dir=$3 arch=$4 version=$5 work=$6 dest=$7
  local name=$program-$version-linux-$arch component docs cpack_config
  case $program in
    tessaro) component=Unspecified docs=(README.md LICENSE) cpack_config=CPackConfig.cmake ;;
    tessaro-emulator)
      component=emulator docs=(docs/EMULATOR.md LICENSE) cpack_config=CPackEmulatorConfig.cmake
      ;;
    *)
      echo "$0: no program $program (tessaro or tessaro-emulator)" >&2
      return 2
      ;;
  esac
  rm -rf "$work"
  mkdir -p "$work/$name"
  # Shipped without the symbol table (a sixth smaller); the build keeps it for debugging.
  cmake --install "$dir" --strip --component "$component" --prefix "$work/stage" >/dev/null
  cp "$work/stage/bin/$program" "$dir/$program.1" "${docs[@]}" "$work/$name/"
  settle "$work/$name" "$program"
  tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -cf - "$name" | gzip -n >"$dest/$name.tar.gz"
  [ "$archive_only" = yes ] && return 0
  # cpack takes the modes of the package's members and staged directories from the umask.
  (umask 022 && cd "$dir" && cpack --config "$cpack_config" -G DEB -B "$work/package" >/dev/null)
  mv "$work/package/${program}_${version}_$arch.deb" "$dest/"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  archive_only=no
  if [ "${1-}" = --archive-only ]; then
    archive_only=yes
    shift
  fi
  if [ $# -ne 6 ]; then
    echo "usage: $0 [--archive-only] PROGRAM BUILD_DIR ARCH VERSION WORK DEST" >&2
    exit 2
  fi
  program=$1
  dir=$(cd "$2" && pwd)
  mkdir -p "$5" "$6"
  work=$(cd "$5" && pwd)
  dest=$(cd "$6" && pwd)
  cd "$(dirname "$0")/.."
  export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
  package_program "$archive_only" "$program" "$dir" "$3" "$4" "$work" "$dest"
fi
