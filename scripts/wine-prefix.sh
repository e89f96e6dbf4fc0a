#!/bin/bash
# Makes (once) and names the private Wine prefix of this checkout. Source it or run it:
# it exports WINEPREFIX and WINEDEBUG, and creates the prefix when it is missing.
# ONDIX_WINEPREFIX overrides the place (default: .wineprefix at the top of the checkout).
_ondix_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${ONDIX_WINEPREFIX:-$_ondix_root/.wineprefix}"
export WINEDEBUG=-all
# No Mono or Gecko installers: console programs need neither, and there is no network.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

_ondix_make_prefix() {
  [ -f "$WINEPREFIX/.ondix-ready-v2" ] && return 0
  mkdir -p "$WINEPREFIX"
  (
    # One maker at a time: tests may start several Wine programs at once.
    flock 9
    if [ ! -f "$WINEPREFIX/.ondix-ready-v2" ]; then
      echo "Creating Wine prefix $WINEPREFIX" >&2
      wineboot --init >/dev/null 2>&1 </dev/null
      # Sound through PulseAudio only (tests run a private server), never ALSA.
      wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1 </dev/null
      timeout 60 wineserver -w || true
      touch "$WINEPREFIX/.ondix-ready-v2"
    fi
  ) 9>"$WINEPREFIX/.ondix-lock"
}
_ondix_make_prefix
