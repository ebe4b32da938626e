#!/usr/bin/env bash
# A private SQL Server stand-in (TDS 7.4 over SQLite) for the tests, on 127.0.0.1.
#   start DIR                 a fresh server (any earlier one in DIR is stopped and removed);
#                             writes DIR/port, DIR/pid and DIR/freetds.conf
#   stop DIR                  stops it, if it runs, and removes DIR
#   fault DIR [key=value...]  replaces the fault switches (none given: normal service)
#                             keys: refuse_id silent_from_batch silent_login drop_at_batch
#                                   refuse_login slow_login_ms loginack_version
#                                   attention_when_silent trigger_rowcount trigger_resultset
#                                   trigger_message trigger_error=ID trigger_error_rollback=ID
#                                   deny_catalog
set -euo pipefail
usage() { echo "usage: tds-server.sh start|stop DIR | fault DIR [key=value ...]" >&2; exit 2; }
command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || usage
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The program's fixed login, read from where the program states it.
fixed() { sed -n "s/.*$1\[\] = u\"\(.*\)\";/\1/p" "$here/../../src/db/ConnectionString.h"; }
login="$(fixed kConnectionLogin),$(fixed kConnectionPassword),$(fixed kConnectionDatabase)"

# The pid in DIR/pid, if that process is still our server.
server_pid() {
    local pid
    pid=$(cat "$dir/pid" 2>/dev/null) || return 1
    [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q 'tds_server.py' || return 1
    echo "$pid"
}

stop_server() {
    local pid i
    pid=$(server_pid) || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    echo "TDS test server $pid would not stop" >&2
    return 1
}

case $command in
start)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir"
    # Detached, and away from the caller's output: CTest waits for its pipes to close.
    setsid python3 "$here/tds_server.py" --dir "$dir" --login "$login" </dev/null >"$dir/server.out" 2>&1 &
    for _ in $(seq 100); do
        [ -s "$dir/port" ] && break
        sleep 0.1
    done
    if [ ! -s "$dir/port" ]; then
        echo "TDS test server did not start:" >&2
        cat "$dir/server.out" >&2
        exit 1
    fi
    # FreeTDS applies this file only to connections that name a section
    # (servername=tdstest); with server=127.0.0.1,PORT set TDSVER=7.4 instead.
    cat >"$dir/freetds.conf" <<CONF
[global]
	tds version = 7.4
	client charset = UTF-8
[tdstest]
	host = 127.0.0.1
	port = $(cat "$dir/port")
	tds version = 7.4
CONF
    echo "TDS test server up on 127.0.0.1:$(cat "$dir/port"), folder $dir"
    ;;
stop)
    stop_server
    rm -rf "$dir"
    ;;
fault)
    shift 2
    json='' sep=''
    for pair in "$@"; do
        key=${pair%%=*} value=${pair#*=}
        [[ $pair == *=* && $key =~ ^[a-z_]+$ ]] || usage
        [[ $value =~ ^-?[0-9]+$ || $value == true || $value == false ]] || value="\"$value\""
        json+="$sep\"$key\": $value" sep=', '
    done
    printf '{%s}\n' "$json" >"$dir/faults.json.tmp"
    mv -f "$dir/faults.json.tmp" "$dir/faults.json"
    ;;
*)
    usage
    ;;
esac
