#!/usr/bin/env bash
# Fails when a C++ source deviates from .clang-format, naming the files. `make test` and CI run it.
# Usage: scripts/check-format.sh [FILE...]   (default: every .h and .cpp of the tree, as `make format`)
set -uo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "format: clang-format is missing; scripts/deps.sh installs it" >&2
  exit 1
fi
if [ $# -eq 0 ]; then
  mapfile -d '' files < <(scripts/sources.sh)
else
  files=("$@")
fi

# clang-format names each deviating file in its messages ("FILE:LINE:COL: error: ...").
messages=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run -Werror 2>&1 >/dev/null)
status=$?
mapfile -t deviating < <(printf '%s\n' "$messages" |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*/\1/p' | sort -u)
if [ $status -ne 0 ] && [ ${#deviating[@]} -eq 0 ]; then
  echo "format: clang-format failed:" >&2
  printf '%s\n' "$messages" | head -n 20 >&2
  exit 1
fi
if [ ${#deviating[@]} -ne 0 ]; then
  echo "format: ${#deviating[@]} file(s) deviate from .clang-format:" >&2
  printf '  %s\n' "${deviating[@]}" >&2
  echo "format: run \`make format\` and commit the result." >&2
  exit 1
fi
echo "format: ${#files[@]} files keep to .clang-format"
