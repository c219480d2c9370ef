#!/usr/bin/env bash
# Plays N different Pro Challenge rounds with `torvane sim` (swipes of different radii, angles, turns and
# start frames) and keeps each round's record as DIR/round-I.json: real rounds for the server benches.
# Usage: bench/server_rounds.sh TORVANE DIR N [JOBS]
set -euo pipefail
bin=${1:?usage: server_rounds.sh TORVANE DIR N [JOBS]}
dir=${2:?usage: server_rounds.sh TORVANE DIR N [JOBS]}
n=${3:?usage: server_rounds.sh TORVANE DIR N [JOBS]}
jobs=${4:-4}
mkdir -p "$dir"
play() { # I
  local i=$1 r a d1 d2 work
  r=$((150 + (i * 37) % 110)) a=$(((i * 29) % 360)) d1=$((720 + (i * 53) % 1080)) d2=$((900 + (i * 71) % 900))
  work=$(mktemp -d)
  # The swipes start on different frames too: swipes that reach the spin limit alike would otherwise play
  # the same round (which the server takes once).
  printf 'seconds 1\nclick Play\nframes %d\ncircle 384 512 %d %d %d 40\nframes %d\ncircle 384 512 %d %d -%d 40\nseconds 30\n' \
    $((30 + i % 53)) "$r" "$a" "$d1" $((60 + (i * 7) % 97)) "$r" $((a + 90)) "$d2" >"$work/round.script"
  "$bin" sim --data-dir "$work/data" --script "$work/round.script" >/dev/null 2>&1
  cp "$work/data/best-round.json" "$dir/round-$i.json"
  rm -rf "$work"
}
export -f play
export bin dir
seq 1 "$n" | xargs -P "$jobs" -I{} bash -c 'play {}'
[ "$(ls "$dir"/round-*.json | wc -l)" -eq "$n" ] || { echo "server_rounds: not every round was recorded" >&2; exit 1; }
