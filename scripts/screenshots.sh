#!/usr/bin/env bash
# Makes the README's screenshots: docs/main-window.png and docs/progress-window.png.
# Builds Velmoor, starts a private X server (Xvfb) with openbox on a display of
# its own, opens Velmoor on a fresh demo database (the SQLite ODBC driver
# registered as "SQL Server", as scripts/run.sh does), fills the form by
# keyboard, takes the main window, presses Start on a long range, takes the
# progress window during the run and aborts it. Re-runnable; as root it installs
# what is missing. Nothing outside a temporary folder and docs/ is written.
#   VELMOOR_BUILD    build folder (default: build/)
#   VELMOOR_XDISPLAY display number for Xvfb (default: 71)
#   VELMOOR_SHOT_STOP the run's last number (default: 1003, a thousand numbers);
#                     the run must outlast the two seconds before the shot
# The database lies in the build folder, on disk: each insert waits for its
# sync, which keeps the run slow enough to be caught (a few hundred a second).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMOOR_BUILD:-$root/build}
display=:${VELMOOR_XDISPLAY:-71}
stop=${VELMOOR_SHOT_STOP:-1003}

"$root/scripts/install-deps.sh" screenshots
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target velmoor >/dev/null

work=$(mktemp -d "$build/screenshots.XXXXXX")
pids=()
cleanup() {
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
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done 2>/dev/null ||
    true
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# The demo database and driver registration, private to this run.
mkdir -p "$work/odbc" "$work/home"
cat >"$work/odbc/odbcinst.ini" <<INI
[SQL Server]
Description=SQLite ODBC driver standing in for SQL Server
Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
INI
sqlite3 "$work/MVALT4" <<'SQL'
CREATE TABLE tblArchivepathes (ArchiveID INTEGER PRIMARY KEY, ArchivePath TEXT, ArchiveUNC TEXT,
    MirrorPath TEXT, MirrorUNC TEXT, ArchiveSize INTEGER, Active INTEGER);
INSERT INTO tblArchivepathes VALUES (1, 'D:\Arc\A1', '\\srv\arc\A1', 'E:\Mir\A1', '\\srv\mir\A1', 650, 1);
INSERT INTO tblArchivepathes VALUES (2, 'D:\Arc\A2', '\\srv\arc\A2', 'E:\Mir\A2', '\\srv\mir\A2', 650, 1);
INSERT INTO tblArchivepathes VALUES (3, 'D:\Arc\A3', '\\srv\arc\A3', 'E:\Mir\A3', '\\srv\mir\A3', 650, 0);
SQL

# The remembered server and the error log stay in the temporary folder too.
(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work" \
    ODBCSYSINI="$work/odbc" ODBCINSTINI=odbcinst.ini exec "$build/bin/velmoor") \
    >"$work/velmoor.log" 2>&1 &
pids+=($!)

main=$(timeout 20 xdotool search --sync --name '^Velmoor$' | tail -1)
xdotool windowactivate --sync "$main"
sleep 0.5
key() { xdotool key --clearmodifiers --delay 40 "$@"; }
type() { xdotool type --clearmodifiers --delay 20 -- "$1"; }
# The focus starts in "DB Server"; the Tab order follows the form from there.
key ctrl+a
type 'ARCHIVE-SQL'
for text in 'D:\Archive\A' '\\archive\share\A' 'E:\Mirror\A' '\\mirror\share\A' 650 4 "$stop"; do
    key Tab
    type "$text"
done
sleep 0.5
mkdir -p "$root/docs"
import -frame -window "$main" "$root/docs/main-window.png"

# Stop at ID -> Update IDs -> Insert IDs -> Start.
key Tab Tab Tab space
progress=$(timeout 20 xdotool search --sync --name '^Progress' | tail -1) || {
    echo "no progress window appeared; see $work/velmoor.log" >&2
    exit 1
}
sleep 2
xdotool getwindowname "$progress" >/dev/null 2>&1 || {
    echo "the run ended before the shot; raise VELMOOR_SHOT_STOP (now $stop)" >&2
    exit 1
}
import -frame -window "$progress" "$root/docs/progress-window.png"
# Escape is Abort; then the completion message, closed with Enter.
xdotool windowactivate --sync "$progress" 2>/dev/null || true
key Escape
sleep 1
key Return
sleep 0.5
echo "written: docs/main-window.png docs/progress-window.png"
echo "rows after the aborted run: $(sqlite3 "$work/MVALT4" 'SELECT COUNT(*) FROM tblArchivepathes')"
