#!/usr/bin/env bash
# Plays the browser edition's pages in headless Chromium: serves them on 127.0.0.1, drives a Challenge
# round of each edition through window.torvane.run with touches dispatched on the canvas, checks the
# reports and the drawn page, and reloads to check that the best score was kept (tests/web/page_test.js).
# With NATIVE=path/to/torvane (the desktop build), a round of each page must also give the desktop
# driver's reports for the same script; with the leaderboard server beside it (SERVER, by default
# torvane-server in NATIVE's folder), pages play against a real server on 127.0.0.1 that lets in the
# page server's origin: their rounds reach its board, and a page of another origin stays offline.
# Usage: [NATIVE=torvane] [SERVER=torvane-server] tests/web/run.sh PAGES_DIR [SCREENSHOT_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pages=$(cd "${1:?usage: run.sh PAGES_DIR [SCREENSHOT_DIR]}" && pwd)
shots=${2:-}
root=$(cd "$here/../.." && pwd)

chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || { echo "web-test: no chromium on PATH (scripts/deps.sh --web installs it)" >&2; exit 1; }

# The browser driver, pinned, installed once into the build folder from the npm registry.
tools=$root/build/web-test
if [ ! -f "$tools/node_modules/playwright-core/package.json" ]; then
  mkdir -p "$tools"
  npm install --prefix "$tools" --no-audit --no-fund --loglevel=error playwright-core@1.49.1 >&2
fi

work=$(mktemp -d)
server_pid=
board_pid=
# Stops the servers and keeps the test's own exit status (not the killed servers').
cleanup() {
  local status=$?
  for pid in $server_pid $board_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# A static server on a free port of 127.0.0.1; its first line of output names the port.
python3 -u - "$pages" >"$work/server.log" 2>&1 <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.log_message = lambda *a: None
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as s:
    print(s.server_address[1], flush=True)
    s.serve_forever()
PY
server_pid=$!
for _ in $(seq 100); do
  port=$(head -n1 "$work/server.log" 2>/dev/null || true)
  [ -n "$port" ] && curl -sf -o /dev/null "http://127.0.0.1:$port/torvane-pro.html" && break
  port=
  sleep 0.1
done
[ -n "$port" ] || { echo "web-test: the page server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

native=${NATIVE:-}
[ -z "$native" ] || native=$(cd "$(dirname "$native")" && pwd)/$(basename "$native")
board_bin=${SERVER:-}
[ -n "$board_bin" ] || [ -z "$native" ] || board_bin=$(dirname "$native")/torvane-server
board=
if [ -n "$board_bin" ]; then
  [ -x "$board_bin" ] || { echo "web-test: no leaderboard server at $board_bin" >&2; exit 1; }
  # The leaderboard server on a free port, its database in the test's folder; the pages come from
  # another port, i.e. another origin, which it lets in.
  "$board_bin" --listen 127.0.0.1:0 --db "$work/leaderboard.db" --workers 2 \
    --allow-origin "http://127.0.0.1:$port" >"$work/board.out" 2>"$work/board.err" &
  board_pid=$!
  for _ in $(seq 200); do
    board=$(sed -n 's/^listening on \(http:\/\/127.0.0.1:[0-9]*\)$/\1/p' "$work/board.out")
    [ -n "$board" ] && break
    kill -0 "$board_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$board" ] || { echo "web-test: the leaderboard server did not start" >&2; cat "$work/board.err" >&2; exit 1; }
fi
NODE_PATH="$tools/node_modules" CHROMIUM="$chromium" SHOTS="$shots" NATIVE="$native" BOARD="$board" \
  node "$here/page_test.js" "http://127.0.0.1:$port"
if [ -n "$board_pid" ]; then
  kill "$board_pid"
  wait "$board_pid" 2>/dev/null || true
  board_pid=
  # The request log names no token.
  if grep -Eq '[0-9a-f]{64}|Bearer' "$work/board.err"; then
    echo "FAIL: web: the leaderboard server's log holds a token" >&2
    exit 1
  fi
fi
