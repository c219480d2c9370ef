#!/usr/bin/env bash
# Draws the screenshots of the README with the game's own driver: `docs/screenshots/take.sh [torvane]`
# from the repository's root (default: build/release/torvane). Needs no display (SDL's offscreen driver).
set -euo pipefail
bin=${1:-build/release/torvane}
here=docs/screenshots
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
"$bin" sim --render --data-dir "$data/pro" --script "$here/pro.script" >/dev/null
"$bin" sim --render --data-dir "$data/night" --script "$here/night.script" >/dev/null
"$bin" sim --render --edition designer --data-dir "$data/designer" --script "$here/designer.script" >/dev/null
"$bin" sim --render --size 1280x720 --data-dir "$data/landscape" --script "$here/landscape.script" >/dev/null
"$bin" sim --render --size 1280x720 --edition designer --data-dir "$data/designer-landscape" \
  --script "$here/designer-landscape.script" >/dev/null
# The share's toast names the Pictures folder of a home of its own.
mkdir -p "$data/home/.config" "$data/home/Pictures"
echo 'XDG_PICTURES_DIR="$HOME/Pictures"' >"$data/home/.config/user-dirs.dirs"
HOME=$data/home "$bin" sim --render --data-dir "$data/desktop" --script "$here/desktop.script" >/dev/null
"$bin" sim --render --size 1280x720 --data-dir "$data/desktop-landscape" \
  --script "$here/desktop-landscape.script" >/dev/null
ls "$here"/*.png
