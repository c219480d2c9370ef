#!/usr/bin/env bash
# The leaderboard server against real stores: torvane-server on 127.0.0.1 with SQLite and with a
# throwaway PostgreSQL cluster. Rounds recorded by `torvane sim` are accepted with their scores; tampered
# and forged records, bad names, tokens and requests are refused with 4xx answers; a server killed with
# SIGKILL while it takes rounds keeps every round it acknowledged.
# Usage: tests/server/run.sh BUILD_DIR   (holding torvane and torvane-server)
set -uo pipefail

build=${1:?usage: run.sh BUILD_DIR}
bin=$build/torvane
server=$build/torvane-server
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pids=()
pg_data=""
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  if [ -n "$pg_data" ]; then as_pg pg_ctl -D "$pg_data" -m immediate stop >/dev/null 2>&1; fi
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
ok() { echo "ok: $*"; }

board=torvane.pro.spins
json='Content-Type: application/json'

# --- rounds to send ---------------------------------------------------------------------------------
record() { # NAME SCRIPT-TEXT: plays the script; the record is $work/NAME.json
  printf '%s\n' "$2" >"$work/$1.script"
  "$bin" sim --data-dir "$work/sim-$1" --script "$work/$1.script" >/dev/null 2>&1
  cp "$work/sim-$1/best-round.json" "$work/$1.json" 2>/dev/null
}
record round "$(cat "$here/../replay/pro_touch.script")" &
for i in $(seq 1 12); do
  record "short$i" "seconds 1
click Play
seconds 1
circle 384 512 200 0 $((360 + 45 * i)) 30
seconds 2
click EndGame
seconds 1" &
done
wait
for f in round $(seq -f 'short%g' 1 12); do
  [ -s "$work/$f.json" ] || { fail "sim recorded no round for $f"; exit 1; }
done
claimed=$(jq .score "$work/round.json")
jq -c '.score += 1' "$work/round.json" >"$work/score.json"
jq -c '.frames[200].dt = 0.02' "$work/round.json" >"$work/dt.json"
jq -c '.frames[300].events += [["key", "P"]]' "$work/round.json" >"$work/event.json"
jq -c '.edition = "designer"' "$work/round.json" >"$work/edition.json"
# Forged: a finger turning a quarter turn every frame from the first second on, claiming what such a
# swipe would score if nothing capped it (far past the spinner's swipe limit).
jq -c '(.frames | length) as $n | .score = (((($n - 61) * 90) / 360) | floor) |
  .frames = [.frames[0]] + [range(1; $n) as $i | {dt: .frames[$i].dt} +
    (if $i == 60 then {events: [["down", 584, 512]]}
     elif $i > 60 then {events: [["move", (384 + 200 * ((($i - 60) * 1.5707963267948966) | cos)),
                                         (512 + 200 * ((($i - 60) * 1.5707963267948966) | sin))]]}
     else {} end)]' "$work/round.json" >"$work/forged.json"

# --- a server ---------------------------------------------------------------------------------------
start_server() { # NAME ARGS...: starts torvane-server; sets url and server_pid
  local name=$1
  shift
  "$server" --listen 127.0.0.1:0 --quiet "$@" >"$work/$name.out" 2>"$work/$name.err" &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 1 200); do
    url=$(sed -n 's/^listening on \(http[s]*:\/\/127.0.0.1:[0-9]*\)$/\1/p' "$work/$name.out")
    [ -n "$url" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "$name: the server did not start: $(cat "$work/$name.err")"
  return 1
}

request() { # METHOD PATH [TOKEN] [BODY-FILE]: prints "STATUS BODY"
  local args=(-s -o "$work/body" -w '%{http_code}' -X "$1" -H "$json")
  [ -n "${3:-}" ] && args+=(-H "Authorization: Bearer $3")
  [ -n "${4:-}" ] && args+=(--data-binary "@$4")
  local status
  status=$(curl "${args[@]}" "$url$2")
  echo "$status $(cat "$work/body")"
}

expect() { # LABEL EXPECTED-STATUS JQ-CONDITION METHOD PATH [TOKEN] [BODY-FILE]
  local label=$1 want=$2 cond=$3
  shift 3
  local got status body
  got=$(request "$@")
  status=${got%% *}
  body=${got#* }
  if [ "$status" != "$want" ] || [ "$(jq -r "$cond" <<<"$body" 2>/dev/null)" != true ]; then
    fail "$label: $status $body (expected $want with $cond)"
  else
    ok "$label"
  fi
}

player() { # NAME: prints the new player's token
  printf '{"name": "%s"}' "$1" >"$work/name.json"
  curl -s -X POST -H "$json" --data-binary "@$work/name.json" "$url/v1/players" | jq -r .token
}

# --- what every store must do -------------------------------------------------------------------------
exercise() { # STORE-LABEL DB
  local label=$1 db=$2
  start_server "$label" --db "$db" || return
  local ann bob
  ann=$(player Ann)
  bob=$(player "Bob Zoë")
  [ ${#ann} = 64 ] && [ ${#bob} = 64 ] && ok "$label: players get 256-bit tokens" || fail "$label: tokens '$ann' '$bob'"

  printf '{"name": "%s"}' "<b>Bold</b>" >"$work/n1.json"
  printf '{"name": "%s"}' "ABCDEFGHIJKLMNOPQRSTUVWXY" >"$work/n2.json"
  printf '{"name": ""}' >"$work/n3.json"
  printf '{"name": "bell\\u0007"}' >"$work/n4.json"
  printf '{"name": " Ann"}' >"$work/n5.json"
  printf '{"name": 7}' >"$work/n6.json"
  for n in 1 2 3 4 5 6; do
    expect "$label: bad name $(cat "$work/n$n.json") refused" 400 '.error == "bad-name"' POST /v1/players "" "$work/n$n.json"
  done

  expect "$label: a recorded round is accepted with its score" 201 \
    ".accepted and .score == $claimed and .rank == 1" POST "/v1/boards/$board/rounds" "$ann" "$work/round.json"
  expect "$label: the same round again is no new round" 200 '.duplicate' POST "/v1/boards/$board/rounds" "$ann" "$work/round.json"
  expect "$label: another player's accepted round is refused" 409 '.error == "taken"' \
    POST "/v1/boards/$board/rounds" "$bob" "$work/round.json"
  expect "$label: the score raised by one is refused" 422 ".error == \"score-differs\" and .score == $claimed" \
    POST "/v1/boards/$board/rounds" "$bob" "$work/score.json"
  expect "$label: a frame's dt changed is refused" 422 '.accepted != true and (.reason | length > 0)' \
    POST "/v1/boards/$board/rounds" "$bob" "$work/dt.json"
  expect "$label: an added event is refused" 422 '.error == "ends-late"' \
    POST "/v1/boards/$board/rounds" "$bob" "$work/event.json"
  expect "$label: a forged record beyond the spin limit is refused" 422 \
    '.error == "score-differs" and .score < .claimed' POST "/v1/boards/$board/rounds" "$bob" "$work/forged.json"
  expect "$label: a round of another edition is refused" 422 '.error == "wrong-board"' \
    POST "/v1/boards/$board/rounds" "$bob" "$work/edition.json"
  expect "$label: no token" 401 '.error == "no-token"' POST "/v1/boards/$board/rounds" "" "$work/short1.json"
  expect "$label: a made-up token" 401 '.error == "bad-token"' POST "/v1/boards/$board/rounds" \
    "$(printf 'f%.0s' $(seq 64))" "$work/short1.json"
  expect "$label: an unknown board" 404 '.error == "no-such-board"' GET /v1/boards/nope/top
  expect "$label: a bad count" 400 '.error == "bad-count"' GET "/v1/boards/$board/top?n=0"
  expect "$label: Bob's short round is accepted" 201 '.accepted and .rank == 2' \
    POST "/v1/boards/$board/rounds" "$bob" "$work/short1.json"
  expect "$label: the top lists each player's best" 200 \
    "[.top[] | [.rank, .name, .score]] == [[1, \"Ann\", $claimed], [2, \"Bob Zoë\", $(jq .score "$work/short1.json")]]" \
    GET "/v1/boards/$board/top?n=10"
  expect "$label: ranks around Bob" 200 '.rank == 2 and ([.around[].name] == ["Ann", "Bob Zoë"])' \
    GET "/v1/boards/$board/around?n=2" "$bob"
  expect "$label: Ann's rounds with dates" 200 \
    "[.rounds[] | .score] == [$claimed] and (.rounds[0].date | test(\"^20[0-9-]{8}T[0-9:]{8}Z$\"))" \
    GET "/v1/boards/$board/rounds" "$ann"
  expect "$label: the summary the game shows" 200 '.rank == 1 and .player.name == "Ann" and (.top | length) == 2' \
    GET "/v1/boards/$board/summary" "$ann"

  # Bad input of every kind: only 4xx answers, and the server still answers afterwards.
  local bad=0 i status
  for i in $(seq 1 120); do
    case $((i % 6)) in
      0) head -c $((RANDOM % 2000 + 1)) /dev/urandom >"$work/fuzz" ;;
      1) head -c $((RANDOM % 30000 + 1)) "$work/round.json" >"$work/fuzz" ;;
      2) jq -c --argjson r $RANDOM '.frames[($r % 1800)] = (["x", null, {}, [1], -1e308, "dt"] | .[$r % 6])' \
           "$work/round.json" >"$work/fuzz" ;;
      3) jq -c --argjson r $RANDOM '.[(keys | .[$r % length])] = (["x", null, {}, [1], 1e308, true] | .[$r % 6])' \
           "$work/round.json" >"$work/fuzz" ;;
      4) printf '{"name": "%s"}' "$(head -c 40 /dev/urandom | tr -d '\0"\\')" >"$work/fuzz" ;;
      5) printf '[%s]' "$(seq -s, 1 $((RANDOM % 500)))" >"$work/fuzz" ;;
    esac
    local path=/v1/boards/$board/rounds
    [ $((i % 6)) = 4 ] && path=/v1/players
    [ $((i % 11)) = 0 ] && path="/v1/boards/$(head -c 8 /dev/urandom | od -An -tx1 | tr -d ' \n')/rounds"
    status=$(curl -s -o /dev/null -w '%{http_code}' -X POST -H "$json" -H "Authorization: Bearer $bob" \
      --data-binary "@$work/fuzz" "$url$path")
    # A name made of random bytes may now and then be a good one.
    if [ $((i % 6)) = 4 ] && [ "$status" = 201 ]; then continue; fi
    case $status in 4??) ;; *) bad=$((bad + 1)); echo "  fuzz $i: $status for $path $(head -c 100 "$work/fuzz" | tr -c '[:print:]' '?')" >&2 ;; esac
  done
  for h in "Authorization: Bearer" "Authorization: Basic $(head -c 300 /dev/urandom | base64 -w0)" \
    "Authorization: Bearer $(printf 'G%.0s' $(seq 64))" "Content-Type: text/plain" \
    "X-Long: $(head -c 9000 /dev/zero | tr '\0' a)"; do
    status=$(curl -s -o /dev/null -w '%{http_code}' -X POST -H "$h" --data-binary "@$work/short2.json" "$url/v1/boards/$board/rounds")
    case $status in 4??) ;; *) bad=$((bad + 1)); echo "  header ${h:0:40}: $status" >&2 ;; esac
  done
  for raw in "GARBAGE\r\n\r\n" "POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n{}" \
    "GET /$(head -c 9000 /dev/zero | tr '\0' a) HTTP/1.1\r\nHost: x\r\n\r\n" "GET /v1/health HTTP/9.9\r\n\r\n" \
    "POST /v1/players HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"; do
    local port=${url##*:}
    answer=$(exec 3<>"/dev/tcp/127.0.0.1/$port" && printf "$raw" >&3 && timeout 5 head -c 12 <&3; exec 3>&-)
    case $answer in "" | "HTTP/1.1 4"*) ;; *) bad=$((bad + 1)); echo "  raw request: answered '$answer'" >&2 ;; esac
  done
  [ $bad = 0 ] && ok "$label: malformed bodies, headers and requests get only 4xx answers" ||
    fail "$label: $bad malformed requests got other answers than 4xx"
  expect "$label: still answering after the bad input" 200 '.ok' GET /v1/health

  # SIGKILL while rounds come in; after a restart every acknowledged round is there.
  local t i
  t=$(player Kim)
  for i in $(seq 2 12); do
    (curl -s -o "$work/kill$i.body" -w '%{http_code}' -X POST -H "$json" -H "Authorization: Bearer $t" \
      --data-binary "@$work/short$i.json" "$url/v1/boards/$board/rounds" >"$work/kill$i.status") &
  done
  sleep 0.7
  kill -9 "$server_pid"
  wait "$server_pid" 2>/dev/null
  wait
  start_server "$label-again" --db "$db" || return
  local acked=0 kept=0
  for i in $(seq 2 12); do
    [ "$(cat "$work/kill$i.status")" = 201 ] || continue
    acked=$((acked + 1))
    got=$(request POST "/v1/boards/$board/rounds" "$t" "$work/short$i.json")
    [ "${got%% *}" = 200 ] && [ "$(jq -r .duplicate <<<"${got#* }")" = true ] && kept=$((kept + 1))
  done
  [ $kept = $acked ] && ok "$label: after SIGKILL all $acked acknowledged rounds are kept" ||
    fail "$label: after SIGKILL $kept of $acked acknowledged rounds are kept"
  kill -TERM "$server_pid"
  wait "$server_pid" 2>/dev/null
  grep -q "torvane-server: stopped" "$work/$label-again.err" && ok "$label: SIGTERM stops the server cleanly" ||
    fail "$label: no clean stop on SIGTERM: $(tail -3 "$work/$label-again.err")"
  if grep -q "$ann\|$bob\|$t" "$work"/*.err; then fail "$label: a token was logged"; fi
}

exercise sqlite "$work/board.db"

# --- PostgreSQL: a throwaway cluster, run by an unprivileged user when this runs as root ---------------
pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
as_pg() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$pg_bin/$1" "${@:2}"; else "$pg_bin/$1" "${@:2}"; fi
}
if [ -z "$pg_bin" ]; then
  fail "PostgreSQL is not installed (scripts/deps.sh installs it)"
else
  mkdir -p "$work/pg"
  [ "$(id -u)" = 0 ] && chown nobody "$work/pg"
  if as_pg initdb -D "$work/pg/data" -U torvane --auth=trust >"$work/initdb.log" 2>&1; then
    pg_data=$work/pg/data
    # A port below the ephemeral range (where connections take their local ports); another one when it
    # is taken.
    pg_started=0
    for _ in 1 2 3 4 5; do
      pg_port=$((20000 + RANDOM % 12000))
      if as_pg pg_ctl -D "$pg_data" -l "$work/pg/log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $pg_port -k $work/pg -c fsync=on" start >/dev/null; then
        pg_started=1
        break
      fi
      grep -q "Address already in use" "$work/pg/log" || break
    done
    if [ "$pg_started" = 1 ]; then
      exercise postgresql "postgresql://torvane@127.0.0.1:$pg_port/postgres"
    else
      fail "PostgreSQL did not start: $(tail -5 "$work/pg/log")"
    fi
  else
    fail "initdb failed: $(tail -5 "$work/initdb.log")"
  fi
fi

# --- two games on one machine against one server -------------------------------------------------------
game() { # NAME ARGS...: plays a Challenge round with `torvane sim` and prints the last report's leaderboard
  local name=$1
  shift
  # The report after a second lets sign-in finish; the swipe starts a few frames later for each name, so
  # that every game plays a round of its own.
  printf 'seconds 1\nreport\nclick Play\nframes %s\ncircle 384 512 200 0 1440 40\nseconds 31\nreport\n' \
    "$((40 + 7 * ${#name}))" >"$work/game-$name.script"
  "$bin" sim --data-dir "$work/game-$name" --script "$work/game-$name.script" "$@" 2>"$work/game-$name.err" |
    tail -n1 | jq -c '.leaderboard'
}
start_server games --db "$work/games.db" && {
  a=$(game ann --server "$url" --player Ann)
  b=$(game bobby --server "$url" --player Bob)
  # Ann's game opened again after Bob's round: its board has Bob on it.
  printf 'seconds 1\nreport\n' >"$work/again.script"
  a2=$("$bin" sim --data-dir "$work/game-ann" --script "$work/again.script" --server "$url" --player Ann \
    2>/dev/null | tail -n1 | jq -c .leaderboard)
  if [ "$(jq -c '[.online, .signedIn, .name, .rank]' <<<"$b")" = '[true,true,"Bob",1]' ] &&
    [ "$(jq -c '[.top[].name] | sort' <<<"$b")" = '["Ann","Bob"]' ] && [ "$(jq '.mine | length' <<<"$b")" = 1 ] &&
    [ "$(jq -c '[.online, .name, .rank]' <<<"$a")" = '[true,"Ann",1]' ] &&
    [ "$(jq -c '[.online, .name, .rank, ([.top[].name] | sort)]' <<<"$a2")" = '[true,"Ann",1,["Ann","Bob"]]' ]; then
    ok "two games with their own data folders and names see each other on the board"
  else
    fail "two games: Ann's board $a, Bob's board $b, Ann's board again $a2"
  fi
  # Offline: the server can't be reached; the local board lists the own best round with its date.
  c=$(game caroline --server "http://127.0.0.1:1" --player Carol)
  if [ "$(jq -c '[.online, .signedIn, .rank]' <<<"$c")" = '[false,true,null]' ] &&
    [ "$(jq '[.mine[] | select(.score > 0 and (.date | length) == 19)] | length' <<<"$c")" = 1 ] &&
    [ "$(jq '[.mine[] | select(.score == 0)] | length' <<<"$c")" = 0 ]; then
    ok "unreachable server: the local board lists the player's own best round with its date"
  else
    fail "unreachable server: board $c"
  fi
  # Keys typed into the name panel are the name's letters, not the controls bound to them (T tilts) nor a
  # press of the focused button (Return sends the name).
  # The server's answer (here: none) comes in the frame after the request whatever the time it took, so
  # three runs give the same report.
  printf 'seconds 1\nkey F\nkey T\nkey Return\nframes 3\nreport\n' >"$work/typed.script"
  t=
  for run in 1 2 3; do
    rm -rf "$work/game-typed"
    t+=$("$bin" sim --data-dir "$work/game-typed" --script "$work/typed.script" --server "http://127.0.0.1:1" --player "" \
      2>/dev/null | tail -n1 | jq -c '[.leaderboard.name, .MyCube.mySliderPosition, .MyGameManager.myGameStatus]')
  done
  if [ "$t" = '["FT",0,"Intro"]["FT",0,"Intro"]["FT",0,"Intro"]' ]; then
    ok "keys typed into the name panel make the name and nothing else, the same in every run"
  else
    fail "keys typed into the name panel, three runs: $t"
  fi
  # The round played offline goes to the server at the next save after sign-in.
  printf 'seconds 1\nreport\npause\nresume\nseconds 1\nreport\n' >"$work/later.script"
  d=$("$bin" sim --data-dir "$work/game-caroline" --script "$work/later.script" --server "$url" --player Carol \
    2>/dev/null | tail -n1 | jq -c .leaderboard)
  if [ "$(jq -c '[.online, .name]' <<<"$d")" = '[true,"Carol"]' ] && [ "$(jq '[.top[].name] | index("Carol")' <<<"$d")" != null ]; then
    ok "a round finished offline is sent at the next save after sign-in"
  else
    fail "a round finished offline: board $d"
  fi
  tok=$("$bin" prefs --data-dir "$work/game-ann" get "Leaderboard Token $url" | jq -r .)
  if [ ${#tok} != 64 ]; then
    fail "the game keeps no token in its settings store: '$tok'"
  elif grep -q "$tok" "$work/games.err" "$work"/game-*.err; then
    fail "a player's token was logged"
  else
    ok "the game keeps its token in the settings store and nothing logs it"
  fi
  # Ann's game pointed at another server: it registers there with a token of its own (the first
  # server's token goes to no other server), and back on the first server it still signs in with the
  # token that server gave.
  first=$url
  start_server other --db "$work/other.db" && {
    o=$("$bin" sim --data-dir "$work/game-ann" --script "$work/later.script" --server "$url" 2>/dev/null |
      tail -n1 | jq -c .leaderboard)
    a3=$("$bin" sim --data-dir "$work/game-ann" --script "$work/again.script" --server "$first" 2>/dev/null |
      tail -n1 | jq -c .leaderboard)
    tok2=$("$bin" prefs --data-dir "$work/game-ann" get "Leaderboard Token $url" | jq -r .)
    tok3=$("$bin" prefs --data-dir "$work/game-ann" get "Leaderboard Token $first" | jq -r .)
    if [ "$(jq -c '[.online, .name, .rank, [.top[].name]]' <<<"$o")" = '[true,"Ann",1,["Ann"]]' ] &&
      [ ${#tok2} = 64 ] && [ "$tok2" != "$tok" ] && [ "$tok3" = "$tok" ] &&
      [ "$(jq -c '[.online, .name, .rank]' <<<"$a3")" = '[true,"Ann",1]' ]; then
      ok "each server has its own token: another server's board, then the first one's again"
    else
      fail "two servers: the other's board $o, the first's again $a3, tokens ${#tok2}/${tok2:0:4}/${tok3:0:4}/${tok:0:4}"
    fi
  }
  # The server chosen on the settings screen: an address with a problem is refused there and changes
  # nothing; the server's address typed, then the name the first sign-in asks for, and the round played
  # is on that server's board; the next start goes to the same server by itself.
  printf 'seconds 1\nclick Settings\nclick Server\nframes 2\ntype ftp://%s\nkey Return\nframes 2\nreport\n' \
    "${first#http://}" >"$work/bad-address.script"
  bad=$("$bin" sim --data-dir "$work/game-dana" --script "$work/bad-address.script" --player "" 2>/dev/null | tail -n1)
  printf 'seconds 1\nclick Settings\nclick Server\nframes 2\ntype %s\nkey Return\nframes 3\ntype Dana\nkey Return\nseconds 1\nkey Escape\nseconds 1\nclick Play\nframes 60\ncircle 384 512 200 0 1440 40\nseconds 31\nreport\n' \
    "$first" >"$work/choose.script"
  chosen=$("$bin" sim --data-dir "$work/game-dana" --script "$work/choose.script" --player "" 2>/dev/null | tail -n1)
  again=$("$bin" sim --data-dir "$work/game-dana" --script "$work/again.script" --player "" 2>/dev/null | tail -n1)
  if [ "$(jq -c '[.settings["Leaderboard Server"], (.rects | has("NameEntryOK"))]' <<<"$bad")" = '["",true]' ] &&
    [ "$(jq -c --arg u "$first" '[.settings["Leaderboard Server"] == $u, .leaderboard.online, .leaderboard.name,
      (.leaderboard.top | map(.name) | index("Dana") != null)]' <<<"$chosen")" = '[true,true,"Dana",true]' ] &&
    [ "$(jq -c '[.leaderboard.online, .leaderboard.name]' <<<"$again")" = '[true,"Dana"]' ]; then
    ok "the server chosen on the settings screen signs in there, asks the name once and keeps the choice"
  else
    fail "the settings screen's server: bad address $(jq -c '[.settings["Leaderboard Server"], (.rects | keys | map(select(startswith("NameEntry"))))]' <<<"$bad"), chosen $(jq -c '[.settings["Leaderboard Server"], .leaderboard]' <<<"$chosen"), again $(jq -c .leaderboard <<<"$again")"
  fi
  # A store from before tokens were kept by server: its one token is the configured server's.
  "$bin" prefs --data-dir "$work/game-bobby" set "Leaderboard Token" string \
    "$("$bin" prefs --data-dir "$work/game-bobby" get "Leaderboard Token $first" | jq -r .)" >/dev/null
  "$bin" prefs --data-dir "$work/game-bobby" delete "Leaderboard Token $first" >/dev/null
  b2=$("$bin" sim --data-dir "$work/game-bobby" --script "$work/again.script" --server "$first" 2>/dev/null |
    tail -n1 | jq -c .leaderboard)
  if [ "$(jq -c '[.online, .name, (.rank > 0)]' <<<"$b2")" = '[true,"Bob",true]' ] &&
    ! "$bin" prefs --data-dir "$work/game-bobby" get "Leaderboard Token" >/dev/null 2>&1 &&
    [ "$("$bin" prefs --data-dir "$work/game-bobby" get "Leaderboard Token $first" | jq -r . | wc -c)" = 65 ]; then
    ok "an older store's token is taken over by the server the game is pointed at"
  else
    fail "an older store's token: board $b2"
  fi
}

# --- limits, on a server of its own ---------------------------------------------------------------------
start_server limits --db "$work/limits.db" --submit-rate 2 --max-body 20000 && {
  t=$(player Lim)
  for i in 1 2; do request POST "/v1/boards/$board/rounds" "$t" "$work/short$i.json" >/dev/null; done
  expect "limits: rounds past the per-token rate are refused" 429 '.error == "rate-limited"' \
    POST "/v1/boards/$board/rounds" "$t" "$work/short3.json"
  expect "limits: a body past --max-body is refused" 413 '.error == "http-413"' \
    POST "/v1/boards/$board/rounds" "$t" "$work/round.json"
}
start_server addresses --db "$work/addresses.db" --address-rate 3 && {
  for i in 1 2 3; do request GET /v1/health >/dev/null; done
  expect "limits: requests past the per-address rate are refused" 429 '.error == "rate-limited"' GET /v1/health
}
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
  -subj /CN=127.0.0.1 >/dev/null 2>&1
start_server tls --db "$work/tls.db" --cert "$work/cert.pem" --key "$work/key.pem" && {
  case $url in https://*) ;; *) fail "tls: the server says $url" ;; esac
  [ "$(curl -s --cacert "$work/cert.pem" "$url/v1/health" | jq -r .ok)" = true ] && ok "tls: answers over HTTPS" ||
    fail "tls: no answer over HTTPS"
}

# --- pages of other origins (--allow-origin) -------------------------------------------------------------
headers() { # ORIGIN METHOD PATH [CURL-ARGS...]: prints "STATUS" and the answer's headers, lower case
  local origin=$1 method=$2 path=$3
  shift 3
  curl -s -o /dev/null -D - -X "$method" -H "Origin: $origin" "$@" "$url$path" | tr -d '\r' | tr 'A-Z' 'a-z'
}
preflight=(-H "Access-Control-Request-Method: POST" -H "Access-Control-Request-Headers: authorization, content-type")
start_server origins --db "$work/origins.db" --allow-origin http://page.example:8000 \
  --allow-origin HTTPS://Other.Example/ && {
  h=$(headers http://page.example:8000 OPTIONS "/v1/boards/$board/rounds" "${preflight[@]}")
  if grep -q '^http/1.1 204' <<<"$h" && grep -qx 'access-control-allow-origin: http://page.example:8000' <<<"$h" &&
    grep -q '^access-control-allow-headers:.*authorization' <<<"$h" &&
    grep -q '^access-control-allow-headers:.*content-type' <<<"$h" &&
    grep -q '^access-control-allow-methods:.*post' <<<"$h"; then
    ok "origins: a listed page's preflight is answered"
  else
    fail "origins: the preflight got $h"
  fi
  h=$(headers https://other.example GET /v1/health)
  grep -qx 'access-control-allow-origin: https://other.example' <<<"$h" && grep -qx 'vary: origin' <<<"$h" &&
    ok "origins: a listed page's request gets its origin back (listed in other case, with a slash)" ||
    fail "origins: a listed origin's GET got $h"
  h=$(headers http://evil.example OPTIONS "/v1/boards/$board/rounds" "${preflight[@]}")
  h2=$(headers http://page.example:8001 GET /v1/health)
  ! grep -q '^access-control-allow' <<<"$h$h2" && grep -q '^http/1.1 405' <<<"$h" &&
    ok "origins: another origin's preflight and request get no cross-origin headers" ||
    fail "origins: an unlisted origin got $h $h2"
}
start_server plain --db "$work/plain.db" && {
  h=$(headers http://page.example:8000 OPTIONS "/v1/boards/$board/rounds" "${preflight[@]}")
  h2=$(headers http://page.example:8000 GET /v1/health)
  ! grep -q '^access-control-allow' <<<"$h$h2" && grep -q '^http/1.1 405' <<<"$h" &&
    ok "origins: without --allow-origin no page of another origin is let in" ||
    fail "origins: a server without --allow-origin answered $h $h2"
}
"$server" --listen 127.0.0.1:0 --db "$work/star.db" --allow-origin '*' >"$work/star.out" 2>"$work/star.err" &
pids+=("$!")
star_pid=$!
for _ in $(seq 1 200); do
  url=$(sed -n 's/^listening on \(http:\/\/127.0.0.1:[0-9]*\)$/\1/p' "$work/star.out")
  [ -n "$url" ] && break
  sleep 0.1
done
t=$(player Star)
h=$(headers http://any.example GET "/v1/boards/$board/summary" -H "Authorization: Bearer $t")
grep -qx 'access-control-allow-origin: \*' <<<"$h" && ok "origins: * lets every page in" ||
  fail "origins: --allow-origin '*' answered $h"
kill "$star_pid"
wait "$star_pid" 2>/dev/null
if [ -n "$t" ] && [ "$t" != null ] && ! grep -qF "$t" "$work/star.err" && grep -q '^GET /v1/boards' "$work/star.err"; then
  ok "origins: the request log holds no token"
else
  fail "origins: the log: $(cat "$work/star.err")"
fi
for bad in http://page.example/game ftp://page.example http://page.example:0 'http://' 'http://a b'; do
  "$server" --listen 127.0.0.1:0 --db "$work/bad.db" --allow-origin "$bad" >/dev/null 2>"$work/bad.err"
  status=$?
  [ "$status" = 2 ] && grep -q -- '--allow-origin' "$work/bad.err" || fail "origins: --allow-origin '$bad' gave $status"
done
ok "origins: origins with a path, another scheme, a bad port or no host are refused"

exit $failed
