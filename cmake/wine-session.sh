# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under wine: a folder of
# the script's own for its wine prefix (WINE_SESSION/prefix), wine's server
# socket folder and, when asked, a private X server, all gone when the
# script exits, however it exits.

# NAME: the folder's name before its random part. Sets WINE_SESSION and
# TMPDIR: wine puts its server's socket folder (wine-XXXXXX) under TMPDIR
# and leaves it behind, so it goes in the session's folder.
wine_session_begin() {
    WINE_SESSION=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    mkdir -p "$WINE_SESSION/tmp"
    export TMPDIR=$WINE_SESSION/tmp
    wine_session_xvfb_pid=
    trap wine_session_end EXIT
}

wine_session_end() {
    WINEPREFIX=$WINE_SESSION/prefix wineserver -k 2>/dev/null || true
    WINEPREFIX=$WINE_SESSION/prefix wineserver -w 2>/dev/null || true
    [ -n "$wine_session_xvfb_pid" ] && kill "$wine_session_xvfb_pid" 2>/dev/null
    rm -rf "$WINE_SESSION"
}

# An X server of the session's own at 96 dpi, Windows' default; sets DISPLAY.
# Its pid is in WINE_SESSION/xvfb.pid, for whoever removes a killed run's leftovers.
wine_session_xvfb() {
    Xvfb -displayfd 8 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 8>"$WINE_SESSION/display" \
        >/dev/null 2>&1 &
    wine_session_xvfb_pid=$!
    echo "$wine_session_xvfb_pid" >"$WINE_SESSION/xvfb.pid"
    for _ in $(seq 100); do [ -s "$WINE_SESSION/display" ] && break; sleep 0.1; done
    DISPLAY=:$(head -n1 "$WINE_SESSION/display")
    export DISPLAY
}
