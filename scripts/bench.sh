#!/usr/bin/env bash
# Builds the generator and the benchmark, generates the large database into bench-data/ when
# it is missing (or into $ZENTAVO_BENCH_DATA), and runs the benchmark against it.
# Arguments go to the benchmark, e.g. --benchmark_filter=search.
#
#   scripts/bench.sh --engine postgresql [ARGS...]
# runs the same operations against a local PostgreSQL server holding the same database: the
# server's cluster is kept in bench-data/pg (made and filled with zentavo-migrate on the first
# such run; remove that folder to copy the database again), started for the run with its
# socket in a temporary folder, and stopped at the end.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZENTAVO_BUILD_DIR:-$here/build}"
data="${ZENTAVO_BENCH_DATA:-$here/bench-data}"
engine=sqlite
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --engine) engine="${2:-}"; shift 2 ;;
    --engine=*) engine="${1#--engine=}"; shift ;;
    *) args+=("$1"); shift ;;
    esac
done
case "$engine" in
sqlite | postgresql) ;;
*) echo "unknown engine '$engine' (sqlite or postgresql)" >&2; exit 2 ;;
esac
ZENTAVO_BUILD_DIR="$build" "$here/scripts/build.sh" zentavo-seed
if [ ! -f "$build/bench/zentavo-bench" ] && ! grep -q zentavo-bench "$build/build.ninja"; then
    echo "Google Benchmark was not found at configure time; the benchmark cannot be built." >&2
    exit 1
fi
ZENTAVO_BUILD_DIR="$build" "$here/scripts/build.sh" zentavo-bench
if [ ! -f "$data/trfp.db" ]; then
    echo "Generating the large database into $data ..."
    rm -rf "$data/pg" # a server copy of an older database
    "$build/zentavo-seed" --size large "$data"
fi
if [ "$engine" = sqlite ]; then
    exec "$build/bench/zentavo-bench" --data="$data" "${args[@]}"
fi

# --- the same database on a local PostgreSQL server ---------------------------------------
ZENTAVO_BUILD_DIR="$build" "$here/scripts/build.sh" zentavo-migrate
bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
    echo "PostgreSQL server programs not found (scripts/deps.sh installs them)" >&2
    exit 1
fi
as_server() {
    # The server refuses to run as root.
    if [ "$(id -u)" -eq 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}
cluster="$data/pg"
socket="$(mktemp -d /tmp/zentavo-pgbench.XXXXXX)"
chmod 755 "$socket"
fresh=0
if [ ! -f "$cluster/migrated" ]; then
    rm -rf "$cluster"
    mkdir -p "$cluster"
    [ "$(id -u)" -eq 0 ] && chown nobody "$cluster" "$socket"
    as_server "$bindir/initdb" -D "$cluster/data" -U zentavo --auth=trust -E UTF8 --locale=C \
        >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log" >&2; exit 1; }
    fresh=1
fi
[ "$(id -u)" -eq 0 ] && chown nobody "$socket"
port=55432
while ss -Hltn "sport = :$port" 2>/dev/null | grep -q . || ls /tmp/zentavo-pg*/.s.PGSQL.$port >/dev/null 2>&1; do
    port=$((port + 1))
done
as_server "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 60 \
    -o "-k $socket -p $port -c listen_addresses= -c fsync=off" start >/dev/null \
    || { cat "$cluster/server.log" >&2; rm -rf "$socket"; exit 1; }
trap 'as_server "$bindir/pg_ctl" -D "$cluster/data" -m fast stop >/dev/null 2>&1 || true; rm -rf "$socket"' EXIT
uri="postgresql://zentavo@/zentavo?host=$socket&port=$port"
if [ "$fresh" -eq 1 ]; then
    "$bindir/psql" "postgresql://zentavo@/postgres?host=$socket&port=$port" -qc "create database zentavo"
    echo "Copying the large database to the server (zentavo-migrate) ..."
    start=$(date +%s)
    "$build/zentavo-migrate" to-server "$data" "$uri" | tail -n 2
    echo "copied in $(($(date +%s) - start)) s"
    touch "$cluster/migrated"
fi
"$build/bench/zentavo-bench" --data="$data" --engine=postgresql --server="$uri" "${args[@]}"
