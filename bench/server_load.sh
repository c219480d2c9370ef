#!/usr/bin/env bash
# The leaderboard server under load: starts torvane-server with SQLite and with a throwaway PostgreSQL
# cluster, and runs bench/server_load against each (200 clients, 60 s, real recorded rounds: ROUNDS
# different rounds played by the game, two for each client by default). Prints one line of figures per
# store with the machine's 1-minute load average over the run (mean and highest of samples every 5 s).
# Usage: bench/server_load.sh BENCH_BUILD_DIR [SECONDS] [CLIENTS]   (ROUNDS=N, JOBS=N, ROUNDS_DIR=DIR, SERVER_ARGS="--workers N ..." in the environment)
set -uo pipefail
build=${1:?usage: server_load.sh BENCH_BUILD_DIR [SECONDS] [CLIENTS]}
seconds=${2:-60}
clients=${3:-200}
rounds=${ROUNDS:-$((2 * clients))}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$pg_bin/$1" "${@:2}"; else "$pg_bin/$1" "${@:2}"; fi; }
trap '[ -n "${spid:-}" ] && kill -9 $spid 2>/dev/null; [ -d "$work/pg/data" ] && as_pg pg_ctl -D "$work/pg/data" -m immediate stop >/dev/null 2>&1; rm -rf "$work"' EXIT

# ROUNDS_DIR: rounds played before (bench/server_rounds.sh), kept between runs.
rounds_dir=${ROUNDS_DIR:-$work/rounds}
[ "$(ls "$rounds_dir"/round-*.json 2>/dev/null | wc -l)" -ge "$rounds" ] ||
  "$here/server_rounds.sh" "$build/torvane" "$rounds_dir" "$rounds" "${JOBS:-4}" || exit 1
records=()
for i in $(seq 1 "$rounds"); do records+=("$rounds_dir/round-$i.json"); done

run() { # LABEL DB
  "$build/torvane-server" --db "$2" --listen 127.0.0.1:0 --quiet --submit-rate 1e9 --address-rate 1e9 \
    --threads $((clients + 16)) ${SERVER_ARGS:-} >"$work/out" 2>"$work/err" &
  spid=$!
  for _ in $(seq 100); do url=$(sed -n 's/^listening on //p' "$work/out"); [ -n "$url" ] && break; sleep 0.1; done
  (while sleep 5; do cut -d' ' -f1 /proc/loadavg; done) >"$work/load" &
  local lpid=$!
  local figures
  figures=$("$build/bench/server_load" "$url" "$seconds" "$clients" "${records[@]}")
  kill $lpid
  echo "$1: $figures load average (1 min, every 5 s): $(awk '{s += $1; if ($1 > m) m = $1} END {printf "mean %.1f, highest %.1f", s / NR, m}' "$work/load")"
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
