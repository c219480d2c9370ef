#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the game need; returns at once when all are present.
# Usage: scripts/deps.sh [--web]
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  libsdl2-dev libsdl2-mixer-dev libx11-dev libepoxy-dev libglm-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsqlite3-dev libpugixml-dev libpng-dev libcli11-dev nlohmann-json3-dev
  libcpp-httplib-dev libssl-dev libpq-dev postgresql openssl curl
  libgtest-dev libgmock-dev libbenchmark-dev jq
  clang libclang-rt-14-dev
  libegl1 libegl-mesa0 libgl1-mesa-dri libgles2 xvfb xauth openbox
  desktop-file-utils appstream groff-base dpkg-dev
)

# --web: also what the browser edition's build and test need: Debian's emscripten (its optimizer reads
# node-acorn), dpkg-source for the libraries' Debian sources, Chromium for the page's test.
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten node-acorn dpkg-dev tcl chromium python3 curl)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps: installing ${missing[*]}" >&2
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
    echo "deps: missing packages (${missing[*]}) and no sudo to install them" >&2; exit 1
  fi
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
