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
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# One directive of an expectation file: the words after "NAME " on its line.
directive() { sed -n "s/^$2[[:space:]]\{1,\}//p" "$1" | head -n1; }

for script in "$here"/*.script; do
  name=$(basename "$script" .script)
  expect="$here/$name.expect"
  options="" status=0 reports=""
  if [ -f "$expect" ]; then
    options=$(directive "$expect" options)
    status=$(directive "$expect" exit)
    status=${status:-0}
    reports=$(directive "$expect" reports)
  fi
  data="$work/$name"
  # shellcheck disable=SC2086  # options are words by design
  "$bin" sim $options --data-dir "$data" --script "$script" >"$work/$name.out" 2>"$work/$name.err"
  got=$?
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

exit $failed
