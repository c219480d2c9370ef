#!/usr/bin/env bash
# Prints the size of each page's files as served, raw and gzipped.
# Usage: scripts/web-size.sh DIR
set -euo pipefail
dir=${1:?usage: web-size.sh DIR}
for edition in pro designer; do
  raw=0 zipped=0
  for f in "$dir/torvane-$edition".{html,js,wasm}; do
    [ -f "$f" ] || continue
    raw=$((raw + $(stat -c %s "$f")))
    zipped=$((zipped + $(gzip -9 -c "$f" | wc -c)))
  done
  awk -v e="$edition" -v r="$raw" -v z="$zipped" \
    'BEGIN { printf "web: torvane-%s: %.2f MiB, %.2f MiB gzipped\n", e, r / 1048576, z / 1048576 }'
done
