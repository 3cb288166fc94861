# Sourced by the scripts that run Windows programs: Wine's environment, a ready prefix and a
# Wine server that stays up until "$wineserver" -k (each Wine program would otherwise wait
# for a new one once the last has ended). Sets WINEPREFIX (build-windows/.wine unless set),
# WINEDEBUG, WINEDLLOVERRIDES, and $wine and $wineserver, the programs to call.
export WINEPREFIX="${WINEPREFIX:-$PWD/build-windows/.wine}" WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and installing them asks in a window.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || wine="$(command -v wine64)"
[ -x "$wineserver" ] || wineserver="$(command -v wineserver)"
if [ ! -e "$WINEPREFIX/system.reg" ]; then
  echo "Making the Wine prefix $WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1
  "$wineserver" --wait
fi
"$wineserver" -p 2>/dev/null || true  # fails only when a server runs already
# The first Wine program of a prefix starts its services; tests started alongside waited for
# them, some for half a minute. Started first, they are up before the tests.
"$wine" cmd /c exit
