#!/usr/bin/env bash
# The benchmark command: installs what the benchmark needs, builds it into
# build-bench/, starts the private PostgreSQL server, prints the figures with
# each goal met or not met, stops the server. The benchmark starts and stops
# its own X server (Xvfb, on a display it picks).
# Arguments go to velmoor_bench: --numbers 1000 --rounds 1 for a quick look.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" bench
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target velmoor_bench >/dev/null

pgdir=$(mktemp -d /tmp/velmoor-bench-XXXXXX)
chmod 755 "$pgdir"
trap '"$root/tests/pg/pg-server.sh" stop "$pgdir/pg" >/dev/null; rm -rf "$pgdir"' EXIT
"$root/tests/pg/pg-server.sh" start "$pgdir/pg" >/dev/null
# The SQLite file goes to a RAM-backed temporary folder: on disk every statement
# waits for a sync, which would hide what the window itself costs.
TMPDIR=/dev/shm VELMOOR_TEST_PGSOCKET="$pgdir/pg" "$build/bench/velmoor_bench" "$@"
