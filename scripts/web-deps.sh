#!/usr/bin/env bash
# Builds the libraries the browser edition links (SDL2, SDL2_mixer, FreeType, libpng, zlib, SQLite,
# pugixml) for WebAssembly from Debian's source packages, into build/web-deps/prefix. Sources come from a
# private deb-src list (the system's apt configuration is left alone); each library is built once and
# skipped on later runs, so the script returns at once when everything is there.
# Usage: scripts/web-deps.sh [OUT]   (default: a shared cache linked at build/web-deps)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-}
if [ -z "$out" ]; then
  # The default: one build per version of this script, in the user's cache, shared by every checkout
  # (worktrees, clean clones) through a link at build/web-deps; a lock keeps two builds from racing.
  # TORVANE_WEB_DEPS_CACHE=none builds into build/web-deps itself.
  cache=${TORVANE_WEB_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/torvane}
  link=$root/build/web-deps
  if [ "$cache" = none ]; then
    out=$link
  else
    key=$(sha256sum "$0" | cut -c1-12)
    out=$cache/web-deps-$key
    mkdir -p "$cache" "$root/build"
    if [ ! -e "$link" ] || [ -L "$link" ]; then ln -sfn "$out" "$link"; fi
    exec 9>"$out.lock"
    flock 9
  fi
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
prefix=$out/prefix
src=$out/src
jobs=$(nproc)
mkdir -p "$prefix/lib" "$prefix/include" "$src"

# Debian's emscripten finds its JavaScript optimizer's acorn module only on Debian's node path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

log() { echo "web-deps: $*" >&2; }
done_mark() { [ -f "$prefix/.done-$1" ]; }
mark_done() { touch "$prefix/.done-$1"; }

all=(sdl2 sdl2-mixer zlib png freetype sqlite pugixml)
missing=0
for lib in "${all[@]}"; do done_mark "$lib" || missing=1; done
[ $missing -eq 0 ] && exit 0

command -v emcc >/dev/null || { log "emcc not found: install Debian's emscripten (scripts/deps.sh --web)"; exit 1; }

# A private apt state: the archive the machine uses, as deb-src lines.
apt_dir=$out/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)"
  -o "Debug::NoLocking=true")
if [ ! -f "$apt_dir/.updated" ]; then
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  {
    echo "deb-src http://deb.debian.org/debian $suite main"
    echo "deb-src http://deb.debian.org/debian $suite-updates main"
    echo "deb-src http://deb.debian.org/debian-security $suite-security main"
  } >"$apt_dir/sources.list"
  log "reading Debian's source lists"
  apt-get "${apt_opts[@]}" -q update >&2
  touch "$apt_dir/.updated"
fi

# fetch PACKAGE: downloads and unpacks the newest source version that downloads (a security update's
# version can be missing from the archive's pool); prints the unpacked folder.
fetch() {
  local pkg=$1 dir
  dir=$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
  if [ -n "$dir" ]; then
    echo "$dir"
    return
  fi
  local versions v
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -Vru)
  for v in $versions; do
    if (cd "$src" && apt-get "${apt_opts[@]}" source -q --download-only "$pkg=$v" >&2); then
      (cd "$src" && dpkg-source --no-check -x "${pkg}_${v#*:}.dsc" >&2)
      log "$pkg: Debian source version $v"
      break
    fi
    log "$pkg $v did not download; trying an older version"
  done
  dir=$(find "$src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | head -n1)
  [ -n "$dir" ] || { log "$pkg: no source version could be downloaded"; exit 1; }
  echo "$dir"
}

common_cmake=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)

if ! done_mark zlib; then
  d=$(fetch zlib)
  log "building zlib"
  # zlib's CMake file expects win32/ files that Debian's tarball leaves out; its configure script works.
  (cd "$d" && emconfigure ./configure --static --prefix="$prefix" >&2 && emmake make -j"$jobs" libz.a >&2)
  cp "$d/libz.a" "$prefix/lib/"
  cp "$d/zlib.h" "$d/zconf.h" "$prefix/include/"
  mark_done zlib
fi

if ! done_mark png; then
  d=$(fetch libpng1.6)
  log "building libpng"
  emcmake cmake -S "$d" -B "$out/build-png" "${common_cmake[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >&2
  cmake --build "$out/build-png" -j"$jobs" >&2
  cmake --install "$out/build-png" >&2
  mark_done png
fi

if ! done_mark freetype; then
  d=$(fetch freetype)
  log "building FreeType"
  emcmake cmake -S "$d" -B "$out/build-freetype" "${common_cmake[@]}" -DFT_DISABLE_HARFBUZZ=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >&2
  cmake --build "$out/build-freetype" -j"$jobs" >&2
  cmake --install "$out/build-freetype" >&2
  mark_done freetype
fi

if ! done_mark sqlite; then
  d=$(fetch sqlite3)
  log "building SQLite"
  # The amalgamation is generated natively (it needs tclsh), then compiled for WebAssembly.
  if [ ! -f "$d/sqlite3.c" ]; then
    mkdir -p "$out/build-sqlite-gen"
    (cd "$out/build-sqlite-gen" && "$d/configure" --disable-tcl >&2 && make sqlite3.c >&2)
    cp "$out/build-sqlite-gen/sqlite3.c" "$out/build-sqlite-gen/sqlite3.h" "$d/"
  fi
  mkdir -p "$out/build-sqlite"
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c "$d/sqlite3.c" -o "$out/build-sqlite/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$out/build-sqlite/sqlite3.o"
  cp "$d/sqlite3.h" "$prefix/include/"
  mark_done sqlite
fi

if ! done_mark pugixml; then
  d=$(fetch pugixml)
  log "building pugixml"
  emcmake cmake -S "$d" -B "$out/build-pugixml" "${common_cmake[@]}" -DPUGIXML_BUILD_TESTS=OFF >&2
  cmake --build "$out/build-pugixml" -j"$jobs" >&2
  cmake --install "$out/build-pugixml" >&2
  mark_done pugixml
fi

if ! done_mark sdl2; then
  d=$(fetch libsdl2)
  log "building SDL2 (its configure step alone takes a few minutes)"
  emcmake cmake -S "$d" -B "$out/build-sdl2" "${common_cmake[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_PTHREADS=OFF >&2
  cmake --build "$out/build-sdl2" -j"$jobs" >&2
  cmake --install "$out/build-sdl2" >&2
  mark_done sdl2
fi

if ! done_mark sdl2-mixer; then
  d=$(fetch libsdl2-mixer)
  log "building SDL2_mixer (WAV only)"
  emcmake cmake -S "$d" -B "$out/build-sdl2-mixer" "${common_cmake[@]}" -DSDL2_DIR="$prefix/lib/cmake/SDL2" \
    -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF \
    -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_WAVE=ON >&2
  cmake --build "$out/build-sdl2-mixer" -j"$jobs" >&2
  cmake --install "$out/build-sdl2-mixer" >&2
  mark_done sdl2-mixer
fi

log "done: $prefix"
