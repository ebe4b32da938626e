#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine: CMake's emulator for
# the build (the icon renderer) and for CTest. Usage: wine-run.sh KIT PROGRAM [ARG...]
#
# Each run gets a wine prefix of its own, copied from one prepared once (the
# first start of a prefix takes seconds), so that runs in parallel share no
# registry, no user folders and no wineserver. The prefix goes away afterwards.
#   - The kit's DLLs and plugins are found through WINEPATH and QT_PLUGIN_PATH.
#   - wine hands ODBC calls to the host's unixODBC, which reads ODBCSYSINI on
#     the Linux side: it names a folder of this run, where the test rig writes
#     its odbcinst.ini (as Z:\...).
#   - wine drops variables that start with QT_: they go in as WINEQT_...
#   - VELMOOR_WINE_XVFB=1 starts a private X server for the windows platform.
#   - VELMOOR_WINEDEBUG is wine's WINEDEBUG for the run (default -all: quiet).
set -euo pipefail
kit=$1
program=$2
shift 2
# The program as named from the folder the caller is in.
[[ $program == /* ]] || [ ! -e "$program" ] || program=$PWD/$program
cache=${VELMOOR_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmoor}
template=$cache/wine-template
export WINEDEBUG=${VELMOOR_WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# The ODBC drivers behind wine's bridge are the host's, and they convert text
# through the wine process's C locale (FreeTDS takes its client charset from
# it), which wine takes from the session; velmoor.exe cannot reach it from
# the Windows side. Under the POSIX locale of a bare session (env -i, a
# service) non-Latin text would turn into '?'. On Windows the driver manager
# converts, and the Linux build switches to UTF-8 itself.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    export LC_ALL=C.UTF-8
fi

unix2win() { echo "Z:${1//\//\\}"; }

# shellcheck source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/wine-session.sh"
wine_session_begin velmoor-wine
run=$WINE_SESSION

# The prepared prefix: booted, and the dialog font mapped to one Qt finds
# (wine's "MS Shell Dlg" is a Tahoma it does not show Qt).
mkdir -p "$cache"
(
    flock 9
    if [ ! -f "$template/.velmoor-ready" ]; then
        rm -rf "$template"
        WINEPREFIX=$template wineboot -i >/dev/null 2>&1
        for font in 'MS Shell Dlg' 'MS Shell Dlg 2' 'Tahoma'; do
            WINEPREFIX=$template wine reg add \
                'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
                /v "$font" /d 'DejaVu Sans' /f >/dev/null 2>&1
        done
        WINEPREFIX=$template wineserver -w
        touch "$template/.velmoor-ready"
    fi
) 9>"$cache/wine-template.lock"

# Linked, not copied (the prepared prefix holds some 700 MB of system files,
# which wine only reads); the registry files, which wine rewrites, are copied.
cp -al "$template" "$run/prefix"
for reg in "$run"/prefix/*.reg; do
    rm "$reg"
    cp "$template/${reg##*/}" "$reg"
done
export WINEPREFIX=$run/prefix

export WINEPATH="$(unix2win "$kit/bin")"
export WINEQT_PLUGIN_PATH="$(unix2win "$kit/plugins")"
export WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'
# Without a console Qt writes its messages to the debugger, not to stderr.
export WINEQT_FORCE_STDERR_LOGGING=1
while IFS='=' read -r name _; do
    case $name in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)

# The Linux side's working folder (where the SQLite driver opens a database
# by a plain name) is the run's own too.
mkdir -p "$run/work"
cd "$run/work"
export VELMOOR_WINE_WORKDIR=$run/work

if [ -z "${ODBCSYSINI:-}" ]; then
    mkdir -p "$run/odbc"
    export ODBCSYSINI=$run/odbc ODBCINSTINI=odbcinst.ini
fi

[ "${VELMOOR_WINE_XVFB:-0}" != 1 ] || wine_session_xvfb

# wine's own background processes (the server, services, the desktop) start
# here, away from the caller's output: CTest waits for its pipe to close.
wineboot </dev/null >/dev/null 2>&1 || true
rc=0
wine "$program" "$@" || rc=$?
exit $rc
