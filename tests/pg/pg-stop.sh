#!/usr/bin/env bash
# Stops the private test server started by pg-start.sh, if it runs.
set -u
dir=${1:?usage: pg-stop.sh DIR}
[ -f "$dir/data/postmaster.pid" ] || exit 0
bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)
if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
else
    "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
fi
echo "PostgreSQL test server stopped"
