#!/usr/bin/env bash
# Runs each fuzz target of the build folder $1 for a fixed time on its seed folder, after replaying the
# inputs that once crashed it (tests/fuzz/<name>/crashes/). New inputs go to a scratch folder, not into
# the repository; a crash leaves its input in the scratch folder and fails the run, naming the file.
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=${FUZZ_SECONDS:-30}
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/torvane-fuzz.XXXXXX)
status=0
pids=()
names=()
for bin in "$build"/tests/fuzz/fuzz_*; do
  name=$(basename "$bin"); name=${name#fuzz_}
  seeds="$here/$name"
  [ -d "$seeds" ] || { echo "fuzz: no seed folder $seeds for $name" >&2; exit 1; }
  mkdir -p "$scratch/$name/corpus" "$scratch/$name/artifacts"
  (
    cd "$scratch/$name"
    if compgen -G "$seeds/crashes/*" >/dev/null; then
      "$bin" -runs=1 "$seeds"/crashes/* >log.txt 2>&1 || { echo "fuzz: $name: a former crash input fails again" >&2; tail -30 log.txt >&2; exit 1; }
    fi
    ASAN_OPTIONS=detect_leaks=1 "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$scratch/$name/artifacts/" -print_final_stats=1 corpus "$seeds" >>log.txt 2>&1 || {
      echo "fuzz: $name found a failure; its input is in $scratch/$name/artifacts/ (commit it under tests/fuzz/$name/crashes/ with the fix)" >&2
      tail -40 log.txt >&2
      exit 1
    }
    echo "fuzz: $name: $(grep -o 'stat::number_of_executed_units: *[0-9]*' log.txt | grep -o '[0-9]*$') runs in ${seconds} s, no failure"
  ) &
  pids+=($!)
  names+=("$name")
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
done
[ $status -eq 0 ] && rm -rf "$scratch"
exit $status
