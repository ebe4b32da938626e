#!/usr/bin/env bash
# The run command: installs what is missing, builds, and opens the main window
# on a demo database (the SQLite ODBC driver registered as "SQL Server").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<'TEXT'
Velmoor needs a display: no DISPLAY or WAYLAND_DISPLAY is set.
On a machine without one: log in with "ssh -X" from a desktop and run this
again, or run it on a virtual X server, where the window is drawn but not
seen: "apt-get install xvfb xauth", then "xvfb-run -a scripts/run.sh".
See "Quick start" in README.md.
TEXT
    exit 1
fi

"$root/scripts/install-deps.sh" run
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target velmoor

demo="$root/demo"
mkdir -p "$demo/odbc"
cat > "$demo/odbc/odbcinst.ini" <<INI
[SQL Server]
Description=SQLite ODBC driver standing in for SQL Server
Driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
INI
if [ ! -f "$demo/MVALT4" ]; then
    # The table definition the tests use too.
    { cat "$root/src/sql/tblArchivepathes.sql"; echo ';'; } | sqlite3 "$demo/MVALT4"
    sqlite3 "$demo/MVALT4" <<'SQL'
INSERT INTO tblArchivepathes VALUES (1, 'D:\Arc\A1', '\\srv\arc\A1', 'E:\Mir\A1', '\\srv\mir\A1', 650, 1);
INSERT INTO tblArchivepathes VALUES (2, 'D:\Arc\A2', '\\srv\arc\A2', 'E:\Mir\A2', '\\srv\mir\A2', 650, 1);
INSERT INTO tblArchivepathes VALUES (3, 'D:\Arc\A3', '\\srv\arc\A3', 'E:\Mir\A3', '\\srv\mir\A3', 650, 0);
SQL
    echo "Demo database created: $demo/MVALT4"
fi

# Qt wants a private runtime folder; a root login often has none. In the
# build folder, so that a killed run leaves nothing elsewhere.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR=$root/build/xdg-runtime-run
    rm -rf "$XDG_RUNTIME_DIR"
    mkdir -m 0700 "$XDG_RUNTIME_DIR"
    trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

# The driver reads database=MVALT4 relative to the working folder.
cd "$demo"
ODBCSYSINI="$demo/odbc" ODBCINSTINI=odbcinst.ini "$root/build/bin/velmoor"
