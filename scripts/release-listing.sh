#!/usr/bin/env bash
# Writes DIR/SHA256SUMS and DIR/listing.json for the release VERSION whose archives
# (tessaro-VERSION-linux-ARCH.tar.gz, tessaro-VERSION-windows-amd64.zip) and Debian packages
# (tessaro_VERSION_ARCH.deb), and the emulator's (tessaro-emulator-VERSION-linux-ARCH.tar.gz,
# tessaro-emulator_VERSION_ARCH.deb), are in DIR. listing.json is the plug-in repository's
# listing with this release as its one entry: "version" and "updated" (RFC 3339;
# SOURCE_DATE_EPOCH when set, else now) are what the plug-in reads, "files" names each file
# with its kind ("archive": a tarball or zip of the plug-in to unpack, "package": its Debian
# package, "emulator-archive" and "emulator-package": the same of the emulator), its platform
# and its SHA-256 sum, so that a kind and a platform together name one file.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 DIR VERSION" >&2
  exit 2
fi
dir=$1
version=$2
cd "$dir"
files=()
for f in "tessaro-$version-linux-"*.tar.gz "tessaro-$version-windows-"*.zip \
  "tessaro_${version}_"*.deb "tessaro-emulator-$version-linux-"*.tar.gz \
  "tessaro-emulator_${version}_"*.deb; do
  [ -f "$f" ] && files+=("$f")
done
if [ ${#files[@]} -eq 0 ]; then
  echo "$0: no release files of version $version in $dir" >&2
  exit 1
fi
mapfile -t files < <(printf '%s\n' "${files[@]}" | LC_ALL=C sort)
sha256sum -- "${files[@]}" >SHA256SUMS

updated=$(date -u -d "@${SOURCE_DATE_EPOCH:-$(date +%s)}" +%Y-%m-%dT%H:%M:%SZ)
{
  printf '[\n  {\n    "version": "%s",\n    "updated": "%s",\n    "files": [' "$version" "$updated"
  separator=""
  while read -r sum name; do
    case $name in
      tessaro-emulator-*.tar.gz)
        kind=emulator-archive platform=${name#"tessaro-emulator-$version-"}
        platform=${platform%.tar.gz}
        ;;
      tessaro-emulator_*.deb)
        kind=emulator-package platform=${name#"tessaro-emulator_${version}_"}
        platform=linux-${platform%.deb}
        ;;
      *.tar.gz) kind=archive platform=${name#"tessaro-$version-"} platform=${platform%.tar.gz} ;;
      *.zip) kind=archive platform=${name#"tessaro-$version-"} platform=${platform%.zip} ;;
      *.deb) kind=package platform=${name#"tessaro_${version}_"} platform=linux-${platform%.deb} ;;
    esac
    printf '%s\n      {"kind": "%s", "platform": "%s", "name": "%s", "sha256": "%s"}' \
      "$separator" "$kind" "$platform" "$name" "$sum"
    separator=","
  done <SHA256SUMS
  printf '\n    ]\n  }\n]\n'
} >listing.json
