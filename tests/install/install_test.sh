#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR: installs the build into a temporary prefix,
# checks the tree and its desktop files, metainfo, icons and manual pages, then
# starts the installed game from a folder without data files.
set -euo pipefail
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

share=$prefix/share
for f in bin/qvrl2002 bin/trackedit \
    share/quarvel2002/dat/legal.dat share/quarvel2002/dat/title.dat \
    share/quarvel2002/dat/qvrl2002.dat share/quarvel2002/dat/level1.lvl \
    share/quarvel2002/dat/tracks/rally.lvl share/quarvel2002/dat/tracks/circuit.lvl \
    share/quarvel2002/dat/tracks/forest.lvl share/quarvel2002/dat/tracks/river.lvl \
    share/quarvel2002/dat/tracks/desert.lvl \
    share/quarvel2002/select.bmp \
    share/applications/net.quarvel2002.Quarvel2002.desktop \
    share/applications/net.quarvel2002.TrackEdit.desktop \
    share/metainfo/net.quarvel2002.Quarvel2002.metainfo.xml \
    share/man/man6/qvrl2002.6.gz share/man/man6/trackedit.6.gz \
    share/doc/quarvel2002/copyright share/doc/quarvel2002/changelog.gz \
    share/doc/quarvel2002-editor/copyright share/doc/quarvel2002-editor/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/qvrl2002" ] || fail "qvrl2002 is not executable"
# Every track the generator writes is installed (the install rules name them).
"$build/assets/qv_assetgen" "$work/generated" || fail "qv_assetgen failed"
[ "$(ls "$work/generated/dat/tracks")" = "$(ls "$prefix/share/quarvel2002/dat/tracks")" ] ||
  fail "installed tracks: $(ls "$prefix/share/quarvel2002/dat/tracks" | tr '\n' ' ')"
for size in 16 32 48 64 128 256; do
  for id in net.quarvel2002.Quarvel2002 net.quarvel2002.TrackEdit; do
    icon=$share/icons/hicolor/${size}x${size}/apps/$id.png
    [ -s "$icon" ] || fail "missing icon $icon"
    # A PNG of the size its folder says: the signature, then IHDR's width and height.
    head -c 8 "$icon" | od -An -tx1 | tr -d ' \n' | grep -qx '89504e470d0a1a0a' || fail "$icon is no PNG"
    dims=$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')
    w=$(( $(echo "$dims" | cut -d' ' -f3) * 256 + $(echo "$dims" | cut -d' ' -f4) ))
    h=$(( $(echo "$dims" | cut -d' ' -f7) * 256 + $(echo "$dims" | cut -d' ' -f8) ))
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$icon is ${w}x$h"
  done
done
# Every desktop entry names an icon that is installed, and the window's class:
# on X11 WM_CLASS is the program's name; on Wayland the program names its
# entry (the desktop id is in the program).
for d in "$share"/applications/*.desktop; do
  desktop-file-validate "$d" || fail "$d does not validate"
  icon=$(sed -n 's/^Icon=//p' "$d")
  [ -s "$share/icons/hicolor/48x48/apps/$icon.png" ] || fail "$d names icon $icon, not installed"
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$d")
  [ "$(sed -n 's/^StartupWMClass=//p' "$d")" = "$program" ] || fail "$d: StartupWMClass is not $program"
  grep -qa "$(basename "$d" .desktop)" "$prefix/bin/$program" || fail "$program does not name $d"
done
appstreamcli validate --no-net "$share"/metainfo/*.xml >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log"; fail "metainfo does not validate"; }
for m in "$share"/man/man6/*.6.gz; do
  out=$(zcat "$m" | groff -man -ww -z -Tutf8 2>&1)
  [ -z "$out" ] || fail "$m: $out"
done

# The installed game, started from a folder without dat/, finds its data: the
# three pictures pass the start check and the race set-up reads the game
# sheet, then stops at the level file named on the command line.
elsewhere=$work/elsewhere
mkdir -p "$elsewhere"
cd "$elsewhere"
"$prefix/bin/qvrl2002" --version | grep -qx 'qvrl2002 V0.65a (edition [0-9.]*)' || fail "--version"
# (The help read whole first: grep -q would end the pipe before it is written.)
help=$("$prefix/bin/qvrl2002" --help)
grep -q 'qvrl2002 \[OPTIONS\] \[LEVEL\]' <<<"$help" || fail "--help"
set +e
"$prefix/bin/qvrl2002" --bogus >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] && [ ! -s "$work/out" ] && [ "$(wc -l <"$work/err")" = 1 ] &&
  grep -q -- '--bogus.*try --help' "$work/err" || { cat "$work/err"; fail "an unknown option: $status"; }
# A level named on the command line is found (from this folder, then the
# data folder, then among the shipped tracks by name) and read before any
# window opens: without a display, a game that got as far as its window says so.
nodisplay() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$prefix/bin/qvrl2002" "$@"; }
tracks="circuit, desert, forest, rally, river"
nowindow="qvrl2002: no display to open the window on"
printf '1,2,x\n' >"$elsewhere/bad.lvl"
while IFS='|' read -r args said; do
  set +e
  # shellcheck disable=SC2086 # the arguments are split as written
  nodisplay --skip-intro --no-sound $args >"$work/out" 2>"$work/err"
  status=$?
  set -e
  [ "$status" = 1 ] && grep -qF -- "$said" "$work/err" ||
    { cat "$work/err"; fail "qvrl2002 $args: status $status"; }
done <<EOF
$elsewhere/none.lvl|qvrl2002: $elsewhere/none.lvl: Datei nicht gefunden (not in $elsewhere, nor in $share/quarvel2002, nor a track: $tracks)
bad.lvl|qvrl2002: bad.lvl: Ungültige Zahl (Wert Nr. 3)
--track nope|qvrl2002: no track is called "nope" (the tracks in $share/quarvel2002/dat/tracks: $tracks)
forest|$nowindow
--track forest|$nowindow
dat/tracks/river.lvl|$nowindow
EOF

# Bytes from a file reach the terminal escaped: an escape sequence in the
# settings is said, not done.
mkdir -p "$work/config/quarvel2002"
printf '[sound]\nvolume = \033]0;owned\007\n' >"$work/config/quarvel2002/settings.ini"
XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/xdgdata "$prefix/bin/qvrl2002" --records \
  >"$work/out" 2>"$work/err" || true
grep -qF 'volume: a number 0 .. 100, not "\x1b]0;owned\x07"' "$work/err" && ! grep -q $'\033' "$work/err" ||
  { cat -A "$work/err"; fail "the settings' escape sequence reached the terminal"; }
rm -r "$work/config"

# The installed editor, started from that folder too, finds select.bmp beside
# its share/ folder: the first thing it says is that the level named on its
# command line is missing, nothing of the sheet. Its desktop entry names no
# working folder.
! grep -q '^Path=' "$share/applications/net.quarvel2002.TrackEdit.desktop" ||
  fail "the editor's desktop entry names a working folder"
editor_says() {  # editor_says TEXT: the first thing the installed editor says is TEXT
  # A fresh file for each start, so an earlier start's words are never read;
  # the child clears the folder's EXIT trap before it becomes the editor, so
  # a kill that comes before that cannot remove the folder.
  rm -f "$work/editor.err"
  (
    trap - EXIT
    XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=offscreen \
      exec "$prefix/bin/trackedit" "$elsewhere/none.lvl" 2>"$work/editor.err"
  ) &
  local pid=$! tries=0
  until grep -qs '^trackedit: ' "$work/editor.err" || [ $tries -ge 600 ]; do
    sleep 0.1
    tries=$((tries + 1))
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ "$(grep -m1 '^trackedit: ' "$work/editor.err")" = "$1" ]
}
editor_says "trackedit: File not found." ||
  { cat "$work/editor.err"; fail "the installed editor did not find its sheet"; }

# With the installed data moved away, it says where it looked.
mv "$share/quarvel2002" "$work/moved"
set +e
"$prefix/bin/qvrl2002" >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" = 1 ] || fail "without data the game ended with $status"
grep -qx "qvrl2002: dat/legal.dat: not found (in $prefix/bin)" "$work/err" ||
  { cat "$work/err"; fail "the missing data was not reported"; }
# And the editor says it cannot open its sheet.
editor_says "trackedit: Cannot open file select.bmp." ||
  { cat "$work/editor.err"; fail "the editor's missing sheet was not reported"; }
# And --data points it at the data wherever it is.
set +e
"$prefix/bin/qvrl2002" --data "$work/moved" --skip-intro "$elsewhere/none.lvl" 2>"$work/err"
status=$?
set -e
[ "$status" = 1 ] && grep -q "none.lvl: Datei nicht gefunden" "$work/err" ||
  { cat "$work/err"; fail "--data was not followed"; }
echo "install_test: ok"
