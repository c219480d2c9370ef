#!/usr/bin/env bash
# Plays the browser edition's pages in headless Chromium: serves them on 127.0.0.1, drives a Challenge
# round of each edition through window.torvane.run with touches dispatched on the canvas, checks the
# reports and the drawn page, and reloads to check that the best score was kept (tests/web/page_test.js).
# With NATIVE=path/to/torvane (the desktop build), a round of each page must also give the desktop
# driver's reports for the same script.
# Usage: [NATIVE=torvane] tests/web/run.sh PAGES_DIR [SCREENSHOT_DIR]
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
# Stops the server and keeps the test's own exit status (not the killed server's).
cleanup() {
  local status=$?
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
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
NODE_PATH="$tools/node_modules" CHROMIUM="$chromium" SHOTS="$shots" NATIVE="$native" \
  node "$here/page_test.js" "http://127.0.0.1:$port"
