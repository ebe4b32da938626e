#!/usr/bin/env bash
# A private PostgreSQL server for the tests: data and socket in DIR, no network
# listener, the role and database of the fixed connection string.
#   start DIR   a fresh server (any earlier one in DIR is stopped and removed)
#   stop DIR    a fast shutdown, if it runs, and DIR removed
#   kill DIR    an immediate shutdown, as a crash would leave it
#   resume DIR  starts the existing data folder again (crash recovery included)
set -euo pipefail
command=${1:?usage: pg-server.sh start|stop|kill|resume DIR}
dir=${2:?usage: pg-server.sh start|stop|kill|resume DIR}
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
# The program's fixed login, read from where the program states it.
header="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/src/db/ConnectionString.h"
fixed() { sed -n "s/.*$1\[\] = u\"\(.*\)\";/\1/p" "$header"; }
login=$(fixed kConnectionLogin) password=$(fixed kConnectionPassword) database=$(fixed kConnectionDatabase)
[ -n "$login" ] && [ -n "$password" ] && [ -n "$database" ] || { echo "no login in $header" >&2; exit 1; }
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
running() { [ -f "$dir/data/postmaster.pid" ]; }

launch() {
    # fsync is off (the tests never crash the machine); commits stay synchronous,
    # so that a killed server keeps every commit it acknowledged.
    as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c full_page_writes=off" \
        start >/dev/null
}

case $command in
start)
    running && as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    rm -rf "$dir"
    mkdir -p "$dir"
    printf '%s\n' "$password" >"$dir/pwfile"
    [ "$(id -u)" = 0 ] && chown -R postgres: "$dir"
    as_pg "$bindir/initdb" -D "$dir/data" -U postgres -A md5 --pwfile="$dir/pwfile" -E UTF8 \
        --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    launch
    PGPASSWORD=$password psql -h "$dir" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
        -c "CREATE ROLE \"$login\" LOGIN PASSWORD '$password'" \
        -c "CREATE DATABASE \"$database\" OWNER \"$login\""
    echo "PostgreSQL test server up, socket in $dir"
    ;;
stop)
    if running; then
        # A stale pid file (the server was killed) fails the fast shutdown.
        as_pg "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null ||
            as_pg "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
        echo "PostgreSQL test server stopped"
    fi
    rm -rf "$dir"
    ;;
kill)
    running || exit 0
    as_pg "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null
    ;;
resume)
    running || launch
    ;;
*)
    echo "usage: pg-server.sh start|stop|kill|resume DIR" >&2
    exit 2
    ;;
esac
