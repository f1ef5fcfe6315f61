#!/usr/bin/env bash
# deb_test.sh BUILD_DIR: CPack builds the .deb; it holds the programs, the data
# and the desktop files, and says what it needs.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/log" 2>&1 || { cat "$work/log"; fail "cpack failed"; }
deb=$(find "$work" -maxdepth 1 -name 'quarvel2002_*.deb' | head -1)
[ -n "$deb" ] || { cat "$work/log"; fail "no .deb"; }
dpkg-deb --contents "$deb" >"$work/contents"
for f in bin/qvrl2002 bin/trackedit share/quarvel2002/dat/qvrl2002.dat \
    share/quarvel2002/dat/tracks/forest.lvl \
    share/applications/net.quarvel2002.Quarvel2002.desktop share/man/man6/qvrl2002.6 \
    share/icons/hicolor/256x256/apps/net.quarvel2002.Quarvel2002.png; do
  grep -q "/$f\$" "$work/contents" || fail "$f is not in the package"
done
dpkg-deb --field "$deb" Package | grep -qx quarvel2002 || fail "package name"
dpkg-deb --field "$deb" Depends | grep -qi libsdl2 ||
  fail "the package does not depend on SDL2: $(dpkg-deb --field "$deb" Depends)"
echo "deb_test: ok ($(basename "$deb"))"
