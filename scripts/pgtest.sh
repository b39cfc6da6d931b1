#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests that run against the server engine.
#
#   scripts/pgtest.sh start [PID]   starts a server in a new temporary folder (its Unix socket
#                                   there, a free port, no TCP) and prints the connection URI;
#                                   the server is stopped and its folder removed when process
#                                   PID (default: the caller) ends.
#   scripts/pgtest.sh run CMD...    starts one, runs CMD with ZENTAVO_TEST_SERVER set, stops it.
#   scripts/pgtest.sh stop FOLDER   stops a server started here and removes its folder.
#
# The server refuses to run as root, so under root (as CI runs) it runs as "nobody".
set -euo pipefail

bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "pgtest: PostgreSQL server programs not found (scripts/deps.sh installs them)" >&2
    exit 1
fi

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

free_port() {
    local p
    for p in $(seq 55432 55999); do
        if ! ss -Hltn "sport = :$p" 2>/dev/null | grep -q . && [ ! -e "$1/.s.PGSQL.$p" ]; then
            echo "$p"
            return
        fi
    done
    echo 55432
}

start() {
    local owner="${1:-}"
    local dir
    dir="$(mktemp -d /tmp/zentavo-pg.XXXXXX)"
    chmod 755 "$dir"
    [ "$(id -u)" -eq 0 ] && chown nobody "$dir"
    local port
    port="$(free_port "$dir")"
    as_server "$bindir/initdb" -D "$dir/data" -U zentavo --auth=trust -E UTF8 --locale=C \
        >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; rm -rf "$dir"; exit 1; }
    as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-k $dir -p $port -c listen_addresses= -c fsync=off -c max_connections=60" start \
        >/dev/null || { cat "$dir/server.log" >&2; rm -rf "$dir"; exit 1; }
    if [ -n "$owner" ]; then
        # Stops the server and removes its folder once the owner process is gone; in a session
        # of its own, so that it outlives a killed process group.
        setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 1; done; exec "$2" stop "$3"' \
            pgtest-watch "$owner" "$(readlink -f "$0")" "$dir" </dev/null >/dev/null 2>&1 &
    fi
    echo "postgresql://zentavo@/postgres?host=$dir&port=$port"
}

stop() {
    local dir="$1"
    case "$dir" in /tmp/zentavo-pg.*) ;; *) echo "pgtest: not a test server: $dir" >&2; exit 2 ;; esac
    [ -d "$dir/data" ] && as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}

case "${1:-}" in
start)
    start "${2:-$PPID}"
    ;;
stop)
    stop "$2"
    ;;
run)
    shift
    uri="$(start "")"
    trap 'stop "$(sed "s/.*host=\([^&]*\)&.*/\1/" <<<"$uri")"' EXIT
    ZENTAVO_TEST_SERVER="$uri" "$@"
    ;;
*)
    echo "usage: $0 start [PID] | run CMD..." >&2
    exit 2
    ;;
esac
