#!/usr/bin/env bash
# Lists the tree's C++ sources (.h and .cpp), NUL-separated, for `make format` and the format check:
# every folder but build output, third-party code and the git metadata.
set -euo pipefail
cd "$(dirname "$0")/.."
find . \( -path ./build -o -path ./.git -o -name third_party -o -name vendor \) -prune -o \
  -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z
