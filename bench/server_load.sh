#!/usr/bin/env bash
# The leaderboard server under load: starts torvane-server with SQLite and with a throwaway PostgreSQL
# cluster, and runs bench/server_load against each (200 clients, 60 s, real recorded rounds).
# Usage: bench/server_load.sh BENCH_BUILD_DIR [SECONDS] [CLIENTS]
set -uo pipefail
build=${1:?usage: server_load.sh BENCH_BUILD_DIR [SECONDS] [CLIENTS]}
seconds=${2:-60}
clients=${3:-200}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$pg_bin/$1" "${@:2}"; else "$pg_bin/$1" "${@:2}"; fi; }
trap '[ -n "${spid:-}" ] && kill -9 $spid 2>/dev/null; [ -d "$work/pg/data" ] && as_pg pg_ctl -D "$work/pg/data" -m immediate stop >/dev/null 2>&1; rm -rf "$work"' EXIT

# Real rounds: the replay test's scripts, played by the game.
for s in pro_touch pro_end_by_hand; do
  "$build/torvane" sim --data-dir "$work/$s" --script "$here/../tests/replay/$s.script" >/dev/null 2>&1
done
records=("$work/pro_touch/best-round.json" "$work/pro_end_by_hand/best-round.json")

run() { # LABEL DB
  "$build/torvane-server" --db "$2" --listen 127.0.0.1:0 --quiet --submit-rate 1e9 --address-rate 1e9 \
    --threads $((clients + 16)) >"$work/out" 2>"$work/err" &
  spid=$!
  for _ in $(seq 100); do url=$(sed -n 's/^listening on //p' "$work/out"); [ -n "$url" ] && break; sleep 0.1; done
  echo "$1: $("$build/bench/server_load" "$url" "$seconds" "$clients" "${records[@]}")"
  kill -TERM $spid
  wait $spid
  spid=""
}

run sqlite "$work/load.db"
mkdir -p "$work/pg" && { [ "$(id -u)" != 0 ] || chown nobody "$work/pg"; }
as_pg initdb -D "$work/pg/data" -U torvane --auth=trust >/dev/null
port=$((20000 + RANDOM % 20000))
as_pg pg_ctl -D "$work/pg/data" -l "$work/pg/log" -w -o "-c listen_addresses=127.0.0.1 -p $port -k $work/pg -c max_connections=200" start >/dev/null
run postgresql "postgresql://torvane@127.0.0.1:$port/postgres"
