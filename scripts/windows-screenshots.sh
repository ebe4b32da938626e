#!/usr/bin/env bash
# Makes the README's screenshots of the Windows build under wine:
# docs/windows-main-window.png, docs/windows-preview.png and
# docs/windows-progress-window.png. Builds the zip (scripts/windows.sh
# package), unpacks it, starts a private X server (Xvfb) with openbox and a
# wine prefix of its own (the dialog font mapped to DejaVu Sans, as for the
# tests), opens velmoor.exe on a demo database (the SQLite ODBC driver of the
# host registered as "SQL Server": wine hands ODBC to unixODBC), fills the
# form by keyboard, takes the main window, opens Preview and takes it, then
# presses Start on a long range, takes the progress window and aborts the run.
# Nothing outside a temporary folder and docs/ is written.
#   VELMOOR_XDISPLAY  display number for Xvfb (default: 72)
#   VELMOOR_SHOT_STOP the run's last number (default: 1003)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMOOR_WINDOWS_BUILD:-$root/build-windows}
display=:${VELMOOR_XDISPLAY:-72}
stop=${VELMOOR_SHOT_STOP:-1003}

"$root/scripts/install-deps.sh" screenshots
VELMOOR_WINDOWS_BUILD=$build "$root/scripts/windows.sh" package >/dev/null
zip=$(ls "$build"/velmoor-*-win64.zip | head -n1)

work=$(mktemp -d "${TMPDIR:-/tmp}/velmoor-winshots.XXXXXX")
pids=()
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    wineserver -k 2>/dev/null || true
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -e "/tmp/.X11-unix/X${display#:}" ]; then
    echo "display $display is taken; set VELMOOR_XDISPLAY to a free number" >&2
    exit 1
fi
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null || true
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)

wineboot -i >/dev/null 2>&1
for font in 'MS Shell Dlg' 'MS Shell Dlg 2' 'Tahoma'; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v "$font" /d 'DejaVu Sans' /f >/dev/null 2>&1
done
wineserver -w
(cd "$work" && unzip -q "$zip")
exe=$(ls "$work"/velmoor-*-win64/velmoor.exe)

mkdir -p "$work/odbc"
cat >"$work/odbc/odbcinst.ini" <<INI
[SQL Server]
Description=SQLite ODBC driver standing in for SQL Server
Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
INI
sqlite3 "$work/MVALT4" <"$root/src/sql/tblArchivepathes.sql"
sqlite3 "$work/MVALT4" <<'SQL'
INSERT INTO tblArchivepathes VALUES (1, 'D:\Arc\A1', '\\srv\arc\A1', 'E:\Mir\A1', '\\srv\mir\A1', 650, 1);
INSERT INTO tblArchivepathes VALUES (2, 'D:\Arc\A2', '\\srv\arc\A2', 'E:\Mir\A2', '\\srv\mir\A2', 650, 1);
INSERT INTO tblArchivepathes VALUES (3, 'D:\Arc\A3', '\\srv\arc\A3', 'E:\Mir\A3', '\\srv\mir\A3', 650, 0);
SQL

# The SQLite driver opens MVALT4 in the folder wine starts in.
(cd "$work" && ODBCSYSINI="$work/odbc" ODBCINSTINI=odbcinst.ini exec wine "$exe") \
    >"$work/velmoor.log" 2>&1 &
pids+=($!)

main=$(timeout 60 xdotool search --sync --name '^Velmoor$' | tail -1)
xdotool windowactivate --sync "$main"
sleep 1
key() { xdotool key --clearmodifiers --delay 60 "$@"; }
type() { xdotool type --clearmodifiers --delay 30 -- "$1"; }
# The focus starts in "DB Server"; the Tab order follows the form from there.
key ctrl+a
type 'ARCHIVE-SQL'
for text in 'D:\Archive\A' '\\archive\share\A' 'E:\Mirror\A' '\\mirror\share\A' 650 4 "$stop"; do
    key Tab
    type "$text"
done
sleep 0.5
mkdir -p "$root/docs"
import -frame -window "$main" "$root/docs/windows-main-window.png"

# Preview is last in the Tab order, eleven steps after Stop at ID.
key $(printf 'Tab %.0s' $(seq 11)) space
preview=$(timeout 30 xdotool search --sync --name '^Preview$' | tail -1) || {
    echo "no Preview window appeared; see $work/velmoor.log" >&2
    exit 1
}
sleep 1.5
import -frame -window "$preview" "$root/docs/windows-preview.png"
xdotool windowactivate --sync "$preview" 2>/dev/null || true
key Escape
sleep 1
# The focus is back on Preview; Start is eleven steps on (DB Server first).
key $(printf 'Tab %.0s' $(seq 11)) space
progress=$(timeout 30 xdotool search --sync --name '^Progress' | tail -1) || {
    echo "no progress window appeared; see $work/velmoor.log" >&2
    exit 1
}
sleep 2
import -frame -window "$progress" "$root/docs/windows-progress-window.png"
xdotool windowactivate --sync "$progress" 2>/dev/null || true
key Escape
sleep 1
key Return
sleep 0.5
echo "written: docs/windows-main-window.png docs/windows-preview.png docs/windows-progress-window.png"
