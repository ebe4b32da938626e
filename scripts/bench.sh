#!/usr/bin/env bash
# The benchmark command: installs and builds as the test command does, starts
# the private PostgreSQL server, prints the figures, stops the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target velmoor_bench >/dev/null

pgdir=$(mktemp -d /tmp/velmoor-bench-XXXXXX)
chmod 755 "$pgdir"
trap '"$root/tests/pg/pg-server.sh" stop "$pgdir/pg" >/dev/null; rm -rf "$pgdir"' EXIT
"$root/tests/pg/pg-server.sh" start "$pgdir/pg" >/dev/null
# The SQLite file goes to a RAM-backed temporary folder: on disk every statement
# waits for a sync, which would hide what the window itself costs.
TMPDIR=/dev/shm VELMOOR_TEST_PGSOCKET="$pgdir/pg" QT_QPA_PLATFORM=offscreen "$root/build/bench/velmoor_bench"
