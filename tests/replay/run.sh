#!/usr/bin/env bash
# Round records: rounds recorded by `torvane sim` replay to their scores, the same in two processes frame
# by frame (every frame's spinner speed compared bit for bit), and tampered records are refused.
# Usage: tests/replay/run.sh path/to/torvane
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

# NAME SCRIPT EDITION DT: plays SCRIPT.script; the record is $work/NAME/best-round.json.
record() {
  "$bin" sim --edition "$3" --dt "$4" --data-dir "$work/$1" --script "$here/$2.script" >/dev/null 2>"$work/$1.err" ||
    fail "$1: sim failed: $(cat "$work/$1.err")"
  [ -s "$work/$1/best-round.json" ] || fail "$1: no best-round.json was kept"
}

# FILE EXPECTED-STATUS REASON-PATTERN LABEL: replays FILE in the background; `check` reads the outcomes.
expected=()
expect_replay() {
  ("$bin" replay "$1" >/dev/null 2>"$1.err"; echo $? >"$1.status") &
  expected+=("$1|$2|$3|$4")
}
check() {
  wait
  local e file status pattern label code
  for e in "${expected[@]}"; do
    IFS='|' read -r file status pattern label <<<"$e"
    code=$(cat "$file.status")
    if [ "$code" -ne "$status" ] || ! grep -q -- "$pattern" "$file.err"; then
      fail "$label: exit status $code (expected $status), stderr: $(cat "$file.err")"
    else
      echo "ok: $label"
    fi
  done
}

rounds=(pro_touch:pro_touch:pro:0.016666668 pro_120hz:pro_touch:pro:0.008333334
  designer_mouse:designer_mouse:designer:0.016666668 pro_end_by_hand:pro_end_by_hand:pro:0.016666668
  pro_desktop:pro_desktop:pro:0.016666668)
# The desktop round's player has a larger interface and the pause on Q.
"$bin" prefs --edition pro --data-dir "$work/pro_desktop" set "UI Scale" int 130 >/dev/null &&
  "$bin" prefs --edition pro --data-dir "$work/pro_desktop" set "Key Pause" string Q >/dev/null ||
  fail "prefs set failed"
for round in "${rounds[@]}"; do
  IFS=: read -r name script edition dt <<<"$round"
  record "$name" "$script" "$edition" "$dt" &
done
wait
for round in "${rounds[@]}"; do
  IFS=: read -r name script edition dt <<<"$round"
  rec="$work/$name/best-round.json"
  claimed=$(jq .score "$rec")
  "$bin" replay --trace "$rec" >"$work/$name.a" 2>"$work/$name.a.err" &
  a=$!
  "$bin" replay --trace "$rec" >"$work/$name.b" 2>"$work/$name.b.err"
  bstatus=$?
  wait $a
  astatus=$?
  frames=$(jq '.frames | length' "$rec")
  traced=$(grep -c '^[0-9]* [0-9a-f]\{8\}$' "$work/$name.a")
  result=$(tail -n1 "$work/$name.a")
  if [ $astatus -ne 0 ] || [ $bstatus -ne 0 ]; then
    fail "$name: replay exit status $astatus/$bstatus: $(cat "$work/$name.a.err")"
  elif ! cmp -s "$work/$name.a" "$work/$name.b"; then
    fail "$name: two replays differ: $(diff "$work/$name.a" "$work/$name.b" | head -3)"
  elif [ "$traced" != "$frames" ]; then
    fail "$name: $traced frames traced, the record has $frames"
  elif [ "$(jq -S -c . <<<"$result")" != "$(jq -S -c --argjson s "$claimed" --argjson f "$frames" \
    '{score: $s, diamonds: .diamonds, frames: $f, claimed: $s}' <<<"$result")" ] || [ "$claimed" -le 0 ]; then
    fail "$name: replay printed $result for a record claiming $claimed in $frames frames"
  else
    echo "ok: $name replays to $claimed, the same in two processes over $frames frames"
  fi
done

# The desktop round keeps its settings and the pause of the window's lost focus; without them it is not
# the round that was played.
desk="$work/pro_desktop/best-round.json"
if [ "$(jq -c '.settings' "$desk")" != '{"Key Pause":"Q","UI Scale":130}' ] ||
  [ "$(jq '[.frames[].events // [] | .[] | select(.[0] == "app-pause" or .[0] == "app-resume")] | length' \
    "$desk")" != 2 ] || [ "$(jq '[.frames[].events // [] | .[] | select(. == ["key", "Q"])] | length' "$desk")" != 2 ]; then
  fail "pro_desktop: the record lacks its settings, its pause or its keys: $(jq -c '.settings' "$desk")"
else
  echo "ok: pro_desktop keeps its settings, the focus pause and the keys"
fi
jq -c 'del(.settings["Key Pause"])' "$desk" >"$work/unbound.json"
expect_replay "$work/unbound.json" 1 "not accepted" "a record without the binding it was played with is refused"
jq -c '.settings["Best Score"] = 9' "$desk" >"$work/setting.json"
expect_replay "$work/setting.json" 1 "setting \"Best Score\" is not one a round keeps" \
  "a record setting what doesn't steer play is refused"

rec="$work/pro_touch/best-round.json"
jq -c '.score += 1' "$rec" >"$work/score.json"
expect_replay "$work/score.json" 1 "the round scores" "score raised by one is refused"
jq -c '.frames[200].dt = 0.02' "$rec" >"$work/dt.json"
expect_replay "$work/dt.json" 1 "not accepted" "a frame's dt changed is refused"
jq -c '.frames[300].events += [["key", "P"]]' "$rec" >"$work/event.json"
expect_replay "$work/event.json" 1 "the record ends before the round does" "an added event is refused"
jq -c '.frames |= .[:-1]' "$rec" >"$work/short.json"
expect_replay "$work/short.json" 1 "the record ends before the round does" "a record cut short is refused"
jq -c '.frames += [{"dt": 0.016666668}]' "$rec" >"$work/long.json"
expect_replay "$work/long.json" 1 "before the record does" "a record running past Game Over is refused"
jq -c '.rules = 999' "$rec" >"$work/rules.json"
expect_replay "$work/rules.json" 1 "unknown rules version 999" "an unknown rules version is refused"
jq -c '.spinner = "Nonesuch"' "$rec" >"$work/spinner.json"
expect_replay "$work/spinner.json" 1 "no spinner named" "an unknown spinner is refused"
jq -c '.frames[5].events = [["warp", 1, 2]]' "$rec" >"$work/bad.json"
expect_replay "$work/bad.json" 2 "unknown event" "an unknown event is malformed"
printf '{"format": 2}' >"$work/format.json"
expect_replay "$work/format.json" 2 "unknown format 2" "an unknown format is refused"
check

exit $failed
