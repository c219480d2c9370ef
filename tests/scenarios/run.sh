#!/usr/bin/env bash
# Runs the scripted scenarios through the torvane executable and checks what the command line promises:
# each script's exit status and number of report lines (the values in the reports are checked by the
# scenario test of test_app), a report from standard input, and a settings round trip with `prefs`.
# Usage: tests/scenarios/run.sh path/to/torvane
set -uo pipefail

bin=${1:?usage: run.sh path/to/torvane}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No pictures folder of the player's is named: shared pictures stay in the scenarios' data folders.
export XDG_CONFIG_HOME="$work/config"
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# One directive of an expectation file: the words after "NAME " on its line.
directive() { sed -n "s/^$2[[:space:]]\{1,\}//p" "$1" | head -n1; }

# The options, exit status and number of reports a script's expectation file asks for.
expectation() {
  local expect="$here/$1.expect"
  options="" status=0 reports=""
  if [ -f "$expect" ]; then
    options=$(directive "$expect" options)
    status=$(directive "$expect" exit)
    status=${status:-0}
    reports=$(directive "$expect" reports)
  fi
}

# run_one SCRIPT: runs it on a data folder of its own; its exit status goes to NAME.status.
run_one() {
  local name options status reports
  name=$(basename "$1" .script)
  expectation "$name"
  # shellcheck disable=SC2086  # options are words by design
  "$bin" sim $options --data-dir "$work/$name" --script "$1" >"$work/$name.out" 2>"$work/$name.err"
  echo $? >"$work/$name.status"
}

# The scripts are independent: they run SCENARIO_JOBS at a time (default 4), and are judged in order.
jobs=${SCENARIO_JOBS:-4}
running=0
for script in "$here"/*.script; do
  run_one "$script" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

for script in "$here"/*.script; do
  name=$(basename "$script" .script)
  expectation "$name"
  got=$(cat "$work/$name.status" 2>/dev/null || echo "none")
  if [ "$got" != "$status" ]; then
    fail "$name: exit status $got, expected $status"
    sed 's/^/  /' "$work/$name.err" >&2
    continue
  fi
  if [ -n "$reports" ]; then
    lines=$(grep -c '^{.*}$' "$work/$name.out")
    [ "$lines" = "$reports" ] || fail "$name: $lines report lines, expected $reports"
  fi
  echo "ok: $name"
done

# A whole game in two processes reports the same, byte for byte (the scenario test runs it twice in one),
# but for the dates the leaderboard keeps: the wall-clock times the bests were reached.
for run in 1 2; do
  "$bin" sim --data-dir "$work/twice$run" --script "$here/records_restart.script" 2>&1 |
    sed -E 's/"date":"[0-9: -]{19}"/"date":"DATE"/g' >"$work/twice$run.out"
done
if cmp -s "$work/twice1.out" "$work/twice2.out" && [ -s "$work/twice1.out" ]; then
  echo "ok: a whole game runs the same twice"
else
  fail "records_restart run twice: the reports differ"
  diff "$work/twice1.out" "$work/twice2.out" | head -n 5 >&2
fi

out=$(printf 'frames 3\nreport\n' | "$bin" sim --data-dir "$work/stdin" 2>"$work/stdin.err")
if [ $? -ne 0 ] || [ "$(printf '%s\n' "$out" | grep -c '^{.*"frame":3[,}].*}$')" != 1 ] || [ "$(printf '%s\n' "$out" | wc -l)" != 1 ]; then
  fail "a script on standard input: expected one JSON line with frame 3, got: $out"
else
  echo "ok: script on standard input"
fi

if "$bin" prefs --data-dir "$work/prefs" set "Best Score" int 7 &&
  [ "$("$bin" prefs --data-dir "$work/prefs" get "Best Score")" = 7 ]; then
  echo "ok: prefs set and get"
else
  fail "prefs: set \"Best Score\" int 7 did not read back as 7"
fi

printf 'frames 1\nbogus\n' | "$bin" sim --data-dir "$work/bad" >/dev/null 2>"$work/bad.err"
code=$?
if [ $code -eq 2 ] && grep -q "^script:2: unknown command 'bogus'$" "$work/bad.err"; then
  echo "ok: a bad line stops the run"
else
  fail "a bad line: exit status $code, message: $(cat "$work/bad.err")"
fi

# Bad numbers and files on the command line and in scripts: a clear message and exit status 2.
# cli NAME STATUS MESSAGE SCRIPT ARGS...: runs torvane ARGS with SCRIPT on standard input; the error
# output must hold MESSAGE as a whole line and be short (no number printed in full).
cli() {
  local name=$1 want=$2 message=$3 input=$4
  shift 4
  printf '%b' "$input" | "$bin" "$@" >/dev/null 2>"$work/cli.err"
  local code=$?
  if [ $code -eq "$want" ] && grep -qxF -- "$message" "$work/cli.err" && [ "$(wc -c <"$work/cli.err")" -lt 400 ]; then
    echo "ok: $name"
  else
    fail "$name: exit status $code (expected $want), message: $(cat "$work/cli.err")"
  fi
}
mkdir -p "$work/folder"
d="$work/cli-data"
cli "--dt nan" 2 "--dt: expected seconds per frame from 0.0001 to 10, got 'nan'" 'frames 1\n' sim --data-dir "$d" --dt nan
cli "--dt inf" 2 "--dt: expected seconds per frame from 0.0001 to 10, got 'inf'" 'frames 1\n' sim --data-dir "$d" --dt inf
cli "--dt too small for a float clock" 2 "--dt: expected seconds per frame from 0.0001 to 10, got '1e-50'" '' \
  sim --data-dir "$d" --dt 1e-50
cli "--frames 0" 2 "--frames: expected a number of frames from 1 to 2147483647, got '0'" '' --data-dir "$d" --frames 0
cli "--script naming a folder" 2 "sim: can't read the script $work/folder: it is a folder" '' \
  sim --data-dir "$d" --script "$work/folder"
cli "seconds beyond the frame count" 2 "script:2: seconds: 3.4e+38 seconds are more than 2147483647 frames of 0.016666668 s" \
  'frames 1\nseconds 3.4e38\n' sim --data-dir "$d"
cli "a position far off the screen" 2 "script:2: move: X -1e+30 is out of reach: at most 7680 either way (ten screens)" \
  'down 400 400\nmove -1e30 3e38\n' sim --data-dir "$d"

# Without a display the game says it can't open a window, instead of running unseen. (A machine with a
# console display could open one there.)
if [ -e /dev/dri ]; then
  echo "skip: no display (this machine has a console display)"
else
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy timeout 60 \
    "$bin" --data-dir "$work/nodisplay" --frames 3 >/dev/null 2>"$work/nodisplay.err"
  code=$?
  if [ $code -ne 0 ] && [ $code -ne 124 ] &&
    grep -q "^\[error\] Couldn't open a window: no display can be reached (.*not available.*)$" "$work/nodisplay.err"; then
    echo "ok: no display"
  else
    fail "no display: exit status $code, message: $(cat "$work/nodisplay.err")"
  fi
fi

exit $failed
