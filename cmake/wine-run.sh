#!/usr/bin/env bash
# Runs a Windows program under wine without a display or a terminal:
#   wine-run.sh DEFAULT_PREFIX PROGRAM.exe [ARGS...]
# WINEPREFIX, when set, wins over DEFAULT_PREFIX. A prefix not yet set up is booted once
# (under a lock, as ctest may start several tests at a time); without that, each program's
# pipes stay open while wine's services start. WINEDLLOVERRIDES from the caller is added to
# the quiet defaults (no .NET, no HTML engine, no ALSA driver).
set -euo pipefail
default_prefix=$1
shift
export WINEPREFIX=${WINEPREFIX:-$default_prefix}
export WINEDEBUG=${WINEDEBUG:--all,err+module}
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      timeout 300 wineboot -u </dev/null >/dev/null 2>&1
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@" </dev/null
