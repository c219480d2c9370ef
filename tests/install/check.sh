#!/usr/bin/env bash
# The install tree and the .deb: `cmake --install` into a staging folder gives the binary, a desktop entry
# per edition (desktop-file-validate), the icons at every size, the AppStream metainfo (appstreamcli) and
# the man page (groff); `torvane --version` prints the version; CPack's .deb installs with dpkg into a
# scratch root whose package database is a copy of this machine's (apt resolves its dependencies here),
# each desktop entry's command starts the game from there, and removing the package leaves no file.
# Usage: tests/install/check.sh BUILD_DIR VERSION
set -uo pipefail

build=${1:?usage: check.sh BUILD_DIR VERSION}
version=${2:?usage: check.sh BUILD_DIR VERSION}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"

# The width and height in a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $3 * 256 + $4, $7 * 256 + $8 }'; }

# The command of a desktop entry's Exec key, field codes (%f, %U, ...) dropped.
exec_of() { sed -n 's/^Exec=//p' "$1" | head -n1 | sed 's/ %[a-zA-Z]//g'; }

# check_tree ROOT: the installed files under ROOT/usr.
check_tree() {
  local usr=$1/usr
  [ -x "$usr/bin/torvane" ] || fail "no executable $usr/bin/torvane"
  # The leaderboard client's HTTP module, where the program looks for it (../lib/torvane/modules).
  local http=$usr/lib/torvane/modules/libtorvane-http.so
  [ -f "$http" ] || fail "no HTTP module $http"
  nm -D --defined-only "$http" 2>/dev/null | grep -qw torvane_http_perform || fail "$http exports no torvane_http_perform"
  # The program loads it with its first request (a sign-in, to a port where nobody answers).
  local got
  got=$(echo "frames 30" | ASAN_OPTIONS=detect_leaks=0 "$usr/bin/torvane" sim --data-dir "$work/sim-$RANDOM" \
    --server http://127.0.0.1:9 2>&1)
  case "$got" in *"HTTP module"*) fail "the installed program can't load its HTTP module: $got" ;; esac
  got=$("$usr/bin/torvane" --version 2>&1)
  [ "$got" = "torvane $version" ] || fail "torvane --version printed '$got', expected 'torvane $version'"
  for edition in Pro Designer; do
    local entry=$usr/share/applications/org.torvane.$edition.desktop
    if [ ! -f "$entry" ]; then
      fail "no desktop entry $entry"
      continue
    fi
    local out
    out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate $entry: $out"
    [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
    grep -qx "Name=Torvane $edition" "$entry" || fail "$entry: not named Torvane $edition"
    local icon
    icon=$(sed -n 's/^Icon=//p' "$entry")
    for size in 16 22 24 32 48 64 128 256 512; do
      local png=$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png
      if [ ! -f "$png" ]; then
        fail "no icon $png"
      elif [ "$(png_size "$png")" != "${size}x${size}" ]; then
        fail "$png is $(png_size "$png"), not ${size}x${size}"
      fi
    done
  done
  local meta=$usr/share/metainfo/org.torvane.Torvane.metainfo.xml
  local out
  out=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "appstreamcli validate $meta: $out"
  out=$(appstreamcli validate-tree --no-net "$1" 2>&1) || fail "appstreamcli validate-tree $1: $out"
  local man=$usr/share/man/man6/torvane.6
  if [ -f "$man" ] || [ -f "$man.gz" ]; then
    local page=$man
    [ -f "$man" ] || { gunzip -c "$man.gz" >"$work/torvane.6"; page=$work/torvane.6; }
    out=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$out" ] || fail "groff warns about $man: $out"
  else
    fail "no man page $man"
  fi
}

# The install tree.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  { fail "cmake --install"; cat "$work/install.log" >&2; }
check_tree "$work/stage"

# The package.
if ! (cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1; then
  fail "cpack"
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$(ls "$work"/pkg/torvane_*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { fail "cpack made no torvane_*.deb"; exit 1; }
case "$deb" in *"torvane_${version}_"*) ;; *) fail "package $deb is not version $version" ;; esac
out=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) ||
  fail "apt-get cannot resolve the package's dependencies: $out"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
# The scratch root knows this machine's packages, so the package's dependencies are met as they are here.
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --log=/dev/null)
[ "$(id -u)" -eq 0 ] || dpkg_root+=(--force-not-root)
out=$("${dpkg_root[@]}" -i "$deb" 2>&1) || fail "dpkg -i: $out"
check_tree "$root"
for edition in Pro Designer; do
  entry=$root/usr/share/applications/org.torvane.$edition.desktop
  [ -f "$entry" ] || continue
  read -r -a command <<<"$(exec_of "$entry")"
  # The window system's drivers keep memory to the end of the process: a sanitizer build's leak check
  # would count it against the game.
  out=$(PATH="$root/usr/bin:$PATH" ASAN_OPTIONS=detect_leaks=0 timeout 120 "${command[@]}" --frames 30 2>&1) ||
    fail "'${command[*]}' from $entry did not start and quit: $out"
done
out=$("${dpkg_root[@]}" --purge torvane 2>&1) || fail "dpkg --purge: $out"
left=$(find "$root/usr" -type f 2>/dev/null)
[ -z "$left" ] || fail "files left after removing the package: $left"

[ "$failed" -eq 0 ] && echo "install: ok"
exit "$failed"
