#!/usr/bin/env bash
# A crash under load: for SQLite and a throwaway PostgreSQL cluster, starts torvane-server, puts it under
# bench/server_load (CLIENTS clients sending real recorded rounds), kills it with SIGKILL after KILL_AT
# seconds while rounds are in flight, starts it again on the same database, and checks that every round
# it acknowledged (200 or 201) is on its player's list. Prints one line per store; fails on a lost round.
# Usage: bench/server_kill.sh BENCH_BUILD_DIR [CLIENTS] [KILL_AT]   (ROUNDS=N, JOBS=N, ROUNDS_DIR=DIR, SERVER_ARGS="--workers N ..." in the environment)
set -uo pipefail
build=${1:?usage: server_kill.sh BENCH_BUILD_DIR [CLIENTS] [KILL_AT]}
clients=${2:-200}
kill_at=${3:-20}
rounds=${ROUNDS:-$((2 * clients))}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
status=0
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n1)
as_pg() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$pg_bin/$1" "${@:2}"; else "$pg_bin/$1" "${@:2}"; fi; }
trap '[ -n "${spid:-}" ] && kill -9 $spid 2>/dev/null; [ -d "$work/pg/data" ] && as_pg pg_ctl -D "$work/pg/data" -m immediate stop >/dev/null 2>&1; rm -rf "$work"' EXIT

# ROUNDS_DIR: rounds played before (bench/server_rounds.sh), kept between runs.
rounds_dir=${ROUNDS_DIR:-$work/rounds}
[ "$(ls "$rounds_dir"/round-*.json 2>/dev/null | wc -l)" -ge "$rounds" ] ||
  "$here/server_rounds.sh" "$build/torvane" "$rounds_dir" "$rounds" "${JOBS:-4}" || exit 1
records=()
for i in $(seq 1 "$rounds"); do records+=("$rounds_dir/round-$i.json"); done

start() { # DB
  "$build/torvane-server" --db "$1" --listen 127.0.0.1:0 --quiet --submit-rate 1e9 --address-rate 1e9 \
    --threads $((clients + 16)) ${SERVER_ARGS:-} >"$work/out" 2>"$work/err" &
  spid=$!
  url=""
  for _ in $(seq 100); do url=$(sed -n 's/^listening on //p' "$work/out"); [ -n "$url" ] && break; sleep 0.1; done
  [ -n "$url" ] || { echo "torvane-server did not start: $(cat "$work/err")" >&2; exit 1; }
}

run() { # LABEL DB
  start "$2"
  rm -f "$work/acks"
  "$build/bench/server_load" "$url" $((kill_at + 30)) "$clients" --acks "$work/acks" "${records[@]}" >"$work/load.json" &
  local lpid=$!
  sleep "$kill_at"
  kill -9 $spid
  wait $spid 2>/dev/null
  spid=""
  wait $lpid # the clients stop once the server no longer answers
  start "$2"
  local result
  result=$(python3 - "$url" "$work/acks" <<'PY'
import collections, json, sys, urllib.request
url, acks = sys.argv[1], sys.argv[2]
want = collections.defaultdict(dict)  # token -> record file -> score
for line in open(acks):
    token, record, score = line.rstrip("\n").split("\t")
    want[token][record] = int(score)
lost = 0
for token, records in want.items():
    req = urllib.request.Request(url + "/v1/boards/torvane.pro.spins/rounds?n=100",
                                 headers={"Authorization": "Bearer " + token})
    have = collections.Counter(r["score"] for r in json.load(urllib.request.urlopen(req))["rounds"])
    need = collections.Counter(records.values())
    lost += sum((need - have).values())
acked = sum(len(r) for r in want.values())
print(json.dumps({"players": len(want), "acknowledged_rounds": acked, "lost": lost}))
sys.exit(1 if lost or not acked else 0)
PY
  ) || status=1
  echo "$1: killed after ${kill_at} s under load: $(cat "$work/load.json") after the restart: $result"
  kill -TERM $spid
  wait $spid
  spid=""
}

run sqlite "$work/kill.db"
mkdir -p "$work/pg" && { [ "$(id -u)" != 0 ] || chown nobody "$work/pg"; }
as_pg initdb -D "$work/pg/data" -U torvane --auth=trust >/dev/null
port=$((20000 + RANDOM % 20000))
as_pg pg_ctl -D "$work/pg/data" -l "$work/pg/log" -w -o "-c listen_addresses=127.0.0.1 -p $port -k $work/pg -c max_connections=200" start >/dev/null
run postgresql "postgresql://torvane@127.0.0.1:$port/postgres"
exit $status
