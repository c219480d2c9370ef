#!/usr/bin/env bash
# The door between the game and the engine: code in the game folders may include platform/ and the game
# folders only; the scene and the report may include those and themselves. None of them includes the
# engine, a backend, the app, or a library behind them (SDL, OpenGL, SQLite, FreeType, ...): the engine
# reaches the game through platform/ alone. Prints one line per forbidden include; exit status 1 if any.
# Usage: tests/door/check.sh [ROOT]   (ROOT: the source tree, by default the one this script is in)
set -uo pipefail

root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
game_dirs="game stage catalogue presentation services"
[ -d "$root/game" ] || { echo "door: no game/ folder under $root" >&2; exit 2; }

# Libraries behind the door, as their headers are named in an angle-bracket include.
behind='^(SDL|SDL2/|GL/|GLES|EGL/|KHR/|epoxy/|glad|sqlite3|ft2build|freetype|fontconfig/|pugixml|png\.h)'

found=0
# check FOLDER ALLOWED...: every quoted include in FOLDER names a file under one of the ALLOWED folders.
check() {
  local dir=$1
  shift
  local allowed
  allowed="^($(printf '%s|' "$@" | sed 's/|$//'))/"
  [ -d "$root/$dir" ] || return 0
  while IFS= read -r -d '' file; do
    awk -v allowed="$allowed" -v behind="$behind" -v name="${file#"$root"/}" '
      match($0, /^[ \t]*#[ \t]*include[ \t]*[<"][^>"]+[>"]/) {
        inc = substr($0, RSTART, RLENGTH)
        sub(/^[ \t]*#[ \t]*include[ \t]*/, "", inc)
        kind = substr(inc, 1, 1)
        path = substr(inc, 2, length(inc) - 2)
        bad = ""
        if (path ~ /(^|\/)\.\.(\/|$)/) bad = "leaves its folder"
        else if (kind == "\"" && path !~ allowed) bad = "is behind the door"
        else if (kind == "<" && path ~ behind) bad = "is a library behind the door"
        if (bad != "") { printf "%s:%d: #include %s %s\n", name, FNR, inc, bad; status = 1 }
      }
      END { exit status }' "$file" || found=1
  done < <(find "$root/$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) -print0 | sort -z)
}

for dir in $game_dirs; do
  # shellcheck disable=SC2086  # the folder list is words by design
  check "$dir" platform $game_dirs
done
for dir in scene report; do
  # shellcheck disable=SC2086
  check "$dir" platform $game_dirs scene report
done

if [ $found -ne 0 ]; then
  echo "door: the game folders, scene/ and report/ reach the engine through platform/ only;" \
    "move what they need into a platform/ header (implemented in engine/)" >&2
  exit 1
fi
echo "door: the game folders, scene/ and report/ include platform/ and one another only"
