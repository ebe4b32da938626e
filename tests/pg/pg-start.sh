#!/usr/bin/env bash
# Starts a private PostgreSQL server for the tests: data and socket in DIR,
# no network listener, the role and database of the fixed connection string.
set -euo pipefail
dir=${1:?usage: pg-start.sh DIR}
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }

"$(dirname "$0")/pg-stop.sh" "$dir" || true
rm -rf "$dir"
mkdir -p "$dir"
[ "$(id -u)" = 0 ] && chown postgres: "$dir"
printf '%s\n' 'QrTsUv482' > "$dir/pwfile"
[ "$(id -u)" = 0 ] && chown postgres: "$dir/pwfile"
as_pg "$bindir/initdb" -D "$dir/data" -U postgres -A md5 --pwfile="$dir/pwfile" -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
as_pg "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null
export PGPASSWORD=QrTsUv482
psql -h "$dir" -U postgres -d postgres -v ON_ERROR_STOP=1 -q \
    -c "CREATE ROLE \"C306\" LOGIN PASSWORD 'QrTsUv482'" \
    -c "CREATE DATABASE \"MVALT4\" OWNER \"C306\""
echo "PostgreSQL test server up, socket in $dir"
