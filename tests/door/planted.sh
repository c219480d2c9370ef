#!/usr/bin/env bash
# The door check refuses what it is there to refuse: a tree with one forbidden include planted in each
# file fails, naming every such file and line, while the files that keep to platform/ pass.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{game,stage,catalogue,presentation,services,scene,report}
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# A tree that keeps to the door passes.
cat >"$tree/game/Good.cpp" <<'SRC'
#include "game/Good.h"

#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "catalogue/MyPlayerManager.h"
#include "platform/scene.h"
SRC
printf '#include "report/Report.h"\n#include "scene/Scenes.h"\n#include "stage/MyCube.h"\n' >"$tree/scene/Good.cpp"
if ! out=$(bash "$here/check.sh" "$tree" 2>&1); then fail "a tree without forbidden includes was refused: $out"; fi

# One forbidden include per file: FILE|LINE
planted=(
  'game/Engine.cpp|#include "engine/Engine.h"'
  'stage/Gl.cpp|#include "backend/gl/Renderer.h"'
  'catalogue/Store.cpp|#include <sqlite3.h>'
  'presentation/Window.h|#include <SDL.h>'
  'presentation/Window2.h|#  include <SDL2/SDL_mixer.h>'
  'services/Draw.cpp|#include <epoxy/gl.h>'
  'services/Draw2.cpp|#include <GL/gl.h>'
  'game/Up.h|#include "scene/Scenes.h"'
  'game/Out.cpp|#include "../engine/Engine.h"'
  'scene/Report.cpp|#include "backend/headless/Driver.h"'
  'report/App.cpp|#include "app/Prefs.h"'
  'scene/Font.cpp|#include <ft2build.h>'
)
for p in "${planted[@]}"; do
  file=${p%%|*}
  printf '// planted\n#include "platform/scene.h"\n%s\n' "${p#*|}" >"$tree/$file"
done

out=$(bash "$here/check.sh" "$tree" 2>&1)
status=$?
[ $status -eq 1 ] || fail "exit status $status with forbidden includes planted, expected 1"
for p in "${planted[@]}"; do
  file=${p%%|*}
  grep -q "^$file:3: " <<<"$out" || fail "the check missed $file: ${p#*|}"
done
grep -q 'Good.cpp' <<<"$out" && fail "the check refused an allowed include: $out"
grep -q 'through platform/ only' <<<"$out" || fail "no closing advice in: $out"

[ $failed -eq 0 ] && echo "ok: the door check refuses ${#planted[@]} planted includes and passes the rest"
exit $failed
