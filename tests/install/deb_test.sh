#!/usr/bin/env bash
# deb_test.sh SOURCE_DIR: builds the programs as a distribution would (prefix
# /usr, Debian's layout for section games, its hardening flags), lets CPack
# make the two packages and checks them: what each holds and needs, the
# stripped programs, the compressed manual pages, the copyright and changelog,
# and lintian with no error and no warning.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }

# lintian comes with what the checks install; ./play installs only what
# building and playing need: no Qt, no test tools.
# (The list is taken whole first: grep -q ends at the first match, and the
# list's later lines would then fail the pipe.)
all=$("$source/scripts/install-deps" --list)
grep -qx lintian <<<"$all" || fail "install-deps does not install lintian"
play=$("$source/scripts/install-deps" --for play --list)
! grep -qE '^(qt6|clang|googletest|libgtest|libgmock|libbenchmark|imagemagick|lintian|emscripten)' \
  <<<"$play" || fail "install-deps --for play installs more than the game needs: $play"
grep -qx libsdl2-dev <<<"$play" || fail "install-deps --for play lacks SDL2"

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DQV_GAMES_LAYOUT=ON -DQV_EDITOR=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >"$work/log" 2>&1 &&
  cmake --build "$work/build" -j "${QV_DEB_JOBS:-4}" >>"$work/log" 2>&1 ||
  { tail -30 "$work/log"; fail "the build failed"; }
cpack --config "$work/build/CPackConfig.cmake" -B "$work/out" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "cpack failed"; }
game=$work/out/quarvel2002_1.0.0_amd64.deb
editor=$work/out/quarvel2002-editor_1.0.0_amd64.deb
[ -f "$game" ] && [ -f "$editor" ] || { ls "$work/out"; fail "not the two packages"; }

# What each package holds; the game's holds nothing of the editor's.
check_contents() {
  local deb=$1
  shift
  dpkg-deb --contents "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/contents"
  for f in "$@"; do
    grep -qx "$f" "$work/contents" || fail "$(basename "$deb"): $f is not in it"
  done
}
data=/usr/share/games/quarvel2002
check_contents "$game" /usr/games/qvrl2002 $data/dat/qvrl2002.dat $data/dat/tracks/forest.lvl \
  /usr/share/applications/net.quarvel2002.Quarvel2002.desktop \
  /usr/share/metainfo/net.quarvel2002.Quarvel2002.metainfo.xml \
  /usr/share/man/man6/qvrl2002.6.gz /usr/share/doc/quarvel2002/copyright \
  /usr/share/doc/quarvel2002/changelog.gz \
  /usr/share/icons/hicolor/256x256/apps/net.quarvel2002.Quarvel2002.png
! grep -q 'trackedit\|TrackEdit\|select.bmp' "$work/contents" || fail "the game's package holds the editor's files"
check_contents "$editor" /usr/games/trackedit $data/select.bmp \
  /usr/share/applications/net.quarvel2002.TrackEdit.desktop /usr/share/man/man6/trackedit.6.gz \
  /usr/share/doc/quarvel2002-editor/copyright /usr/share/doc/quarvel2002-editor/changelog.gz \
  /usr/share/icons/hicolor/256x256/apps/net.quarvel2002.TrackEdit.png

# What they need: the game SDL2 and no Qt, the editor Qt and the game.
depends=$(dpkg-deb --field "$game" Depends)
grep -qi libsdl2 <<<"$depends" && ! grep -qi qt <<<"$depends" ||
  fail "the game's package needs: $depends"
depends=$(dpkg-deb --field "$editor" Depends)
grep -q 'quarvel2002 (= 1.0.0)' <<<"$depends" && grep -qi libqt6widgets <<<"$depends" ||
  fail "the editor's package needs: $depends"

# The programs stripped, the manual pages readable.
mkdir "$work/root"
dpkg-deb -x "$game" "$work/root"
dpkg-deb -x "$editor" "$work/root"
for p in qvrl2002 trackedit; do
  file "$work/root/usr/games/$p" | grep -q ', stripped' || fail "$p is not stripped"
done
for m in "$work"/root/usr/share/man/man6/*.6.gz; do
  out=$(zcat "$m" | groff -man -ww -z -Tutf8 2>&1)
  [ -z "$out" ] || fail "$m: $out"
done

# lintian: no error, no warning (the informational tags are listed).
lintian --allow-root "$game" "$editor" >"$work/lintian" 2>&1 || true
if grep -q '^[EW]:' "$work/lintian"; then
  cat "$work/lintian"
  fail "lintian has errors or warnings"
fi
echo "deb_test: ok ($(basename "$game"), $(basename "$editor"))"
