#!/usr/bin/env bash
# Starts the TDS test server in a temporary folder, talks to it through FreeTDS's
# ODBC driver (isql, and pyodbc for the rest), stops it. Non-zero on any failure.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The program's fixed login, read from where the program states it.
fixed() { sed -n "s/.*$1\\[\\] = u\"\\(.*\\)\";/\\1/p" "$here/../../src/db/ConnectionString.h"; }
export TDS_USER=$(fixed kConnectionLogin) TDS_PASSWORD=$(fixed kConnectionPassword) TDS_DATABASE=$(fixed kConnectionDatabase)
work=$(mktemp -d)
export TDS_DIR=$work/server
trap '"$here/tds-server.sh" stop "$TDS_DIR"; rm -rf "$work"' EXIT

"$here/tds-server.sh" start "$TDS_DIR" >/dev/null
port=$(cat "$TDS_DIR/port")
mkdir -p "$work/home"
printf '[SQL Server]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n' >"$work/odbcinst.ini"
export ODBCSYSINI=$work ODBCINSTINI=odbcinst.ini FREETDSCONF=$TDS_DIR/freetds.conf HOME=$work/home
# A fixed protocol version: FreeTDS's automatic one can hang on a silent server.
export TDSVER=7.4

out=$(echo 'SELECT @@VERSION' | timeout 30 isql -v -b -k \
    "DRIVER={SQL Server};server=127.0.0.1,$port;uid=$TDS_USER;pwd=$TDS_PASSWORD;database=$TDS_DATABASE" 2>&1) || true
if ! grep -q 'Velmoor TDS test double' <<<"$out"; then
    echo "FAIL isql through FreeTDS: $out"
    exit 1
fi
echo "ok   isql logs in through FreeTDS"

# pyodbc lives in Debian's own Python.
python=/usr/bin/python3
if ! "$python" -c 'import pyodbc' 2>/dev/null; then
    echo "python3-pyodbc is missing: only the isql check ran" >&2
    exit 1
fi
timeout 120 "$python" "$here/selfcheck.py"
