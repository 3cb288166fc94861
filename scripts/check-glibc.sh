#!/usr/bin/env bash
# Fails when BINARY needs a glibc newer than MAX_VERSION (default 2.28): lists every
# symbol bound to a later GLIBC_ version and every such version the binary requires
# (GLIBC_ABI_DT_RELR, say, which no symbol names). OBJDUMP names the objdump to use, for
# example aarch64-linux-gnu-objdump for an arm64 binary.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BINARY [MAX_VERSION]" >&2
  exit 2
fi
binary=$1
max=${2:-2.28}
objdump=${OBJDUMP:-objdump}

# 0 when version $1 is later than $max.
newer() {
  [ "$1" != "$max" ] && [ "$(printf '%s\n%s\n' "$max" "$1" | sort -V | tail -n 1)" = "$1" ]
}

symbols=$("$objdump" -T "$binary") || { echo "$objdump -T $binary failed" >&2; exit 2; }
headers=$("$objdump" -p "$binary") || { echo "$objdump -p $binary failed" >&2; exit 2; }

offending=()
# Symbol lines name their version as "GLIBC_2.34" or "(GLIBC_2.34)", the symbol last.
while read -r version name; do
  [ -n "$version" ] || continue
  case $version in
    GLIBC_[0-9]*) newer "${version#GLIBC_}" && offending+=("$name@$version") ;;
    *) offending+=("$name@$version") ;;  # GLIBC_PRIVATE and the like
  esac
done < <(printf '%s\n' "$symbols" | awk '{
  for (i = 1; i < NF; i++) {
    v = $i
    gsub(/[()]/, "", v)
    if (v ~ /^GLIBC_/) { print v, $NF; break }
  }
}')

# Versions required without a symbol of their own.
while read -r version; do
  case " ${offending[*]} " in *"@$version "*) continue ;; esac
  case $version in
    GLIBC_[0-9]*) newer "${version#GLIBC_}" && offending+=("(no symbol) $version") ;;
    GLIBC_*) offending+=("(no symbol) $version") ;;
  esac
done < <(printf '%s\n' "$headers" |
  sed -n '/^Version References:/,/^$/s/^[[:space:]]*0x[0-9a-f]* 0x[0-9a-f]* [0-9]* \(GLIBC_[A-Za-z0-9_.]*\)$/\1/p' |
  sort -u)

if [ ${#offending[@]} -gt 0 ]; then
  echo "$binary needs a glibc newer than $max:" >&2
  printf '  %s\n' "${offending[@]}" | sort -u >&2
  exit 1
fi
echo "$binary: glibc $max is enough"
