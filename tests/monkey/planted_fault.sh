#!/usr/bin/env bash
# The monkey with a planted fault (the stage turning to Playing on the intro screen) must fail, print the
# command that replays it, and that command must fail at the same frame with the same message.
set -uo pipefail
monkey=$1
out=$("$monkey" --edition pro --seed 7 --frames 20000 --plant-fault 2>&1)
status=$?
[ $status -eq 1 ] || { echo "expected the monkey to fail (status 1), got $status:"; echo "$out"; exit 1; }
first=$(grep '^monkey: FAILED' <<<"$out")
grep -q 'the stage is Playing while the game status is Intro' <<<"$first" || { echo "unexpected failure: $out"; exit 1; }
replay=$(grep -o 'replay: torvane_monkey .*' <<<"$out" | sed 's/^replay: torvane_monkey //')
[ -n "$replay" ] || { echo "no replay command in: $out"; exit 1; }
# shellcheck disable=SC2086
again=$("$monkey" $replay 2>&1)
[ $? -eq 1 ] || { echo "the replay did not fail: $again"; exit 1; }
second=$(grep '^monkey: FAILED' <<<"$again")
[ "$first" = "$second" ] || { printf 'the replay failed otherwise:\n  %s\n  %s\n' "$first" "$second"; exit 1; }
echo "planted fault caught and replayed: $first"
