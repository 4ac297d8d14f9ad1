#!/usr/bin/env bash
# Checks the Debian package as a player's machine would meet it: lintian finds no
# error, its dependencies name Qt and the font, and the game unpacked from it
# (dpkg -x) starts in a virtual X display with its icon on the window and the
# board painted. Leaves a screenshot of the window with its options panel open.
# Usage: package_window.sh PACKAGE.deb SCREENSHOT.png
set -euo pipefail
deb=$(realpath "$1")
shot=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lintian --fail-on error "$deb" 2>/dev/null | sed 's/^/lintian: /'
depends=$(dpkg-deb --field "$deb" Depends)
echo "depends: $depends"
for needed in libqt6widgets6 libqt6gui6 libqt6core6 fonts-freefont-ttf; do
  grep -q "$needed" <<<"$depends" || { echo "the package does not depend on $needed"; exit 1; }
done

dpkg -x "$deb" "$work/root"
game="$work/root/usr/games/diskbattle"
cd "$work"
# The window's place comes from the settings file: put it at a known spot.
printf '0 Random\r\n0 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nPlayer1\r\n0 Comp1\r\n0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n0 Position\r\n0\r\n' > tarvik.cfg
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  "$0" & pid=$!
  window=
  for _ in $(seq 50); do
    sleep 0.2
    window=$(xdotool search --name "^Form1\$" 2>/dev/null | head -1) && [ -n "$window" ] && break
  done
  [ -n "$window" ] || { echo "no window"; kill $pid; exit 1; }
  sleep 1
  xprop -id "$window" -len 1000000 -notype 32c _NET_WM_ICON > icon.txt
  import -window "$window" board.png
  xdotool windowfocus --sync "$window"
  xdotool key --window "$window" alt+o
  sleep 0.5
  xdotool key o
  sleep 1
  import -window "$window" options.png
  kill $pid' "$game"

# _NET_WM_ICON holds each size as width, height and width x height ARGB pixels.
sizes=$(tr -d ' ' < icon.txt | cut -d= -f2 | tr ',' '\n' | awk '
  NR == 1 || i == n { w = $1; getline; h = $1; n = w * h; i = 0; printf "%sx%s ", w, h; next }
  { i++ }')
echo "window icon sizes: $sizes"
for size in 16x16 32x32 48x48 256x256; do
  grep -qw "$size" <<<"$sizes" || { echo "the window's icon has no $size picture"; exit 1; }
done
# The 32 px picture is the game's: its pixel (20, 18), inside the blue disk, matches the installed PNG.
want=$(convert "$work/root/usr/share/icons/hicolor/32x32/apps/diskbattle.png" -format "%[hex:p{20,18}]" info:)
got=$(tr -d ' ' < icon.txt | cut -d= -f2 | tr ',' '\n' | awk '
  NR == 1 || i == n { w = $1; getline; h = $1; n = w * h; i = 0; next }
  { if (w == 32 && i == 18 * 32 + 20) printf "%06X\n", $1 % 16777216; i++ }')
[ "$got" = "${want:0:6}" ] || { echo "window icon pixel $got, the installed icon has $want"; exit 1; }
echo "window icon pixel (20, 18) of 32x32: #$got, as installed"

pixel() { convert board.png -format "%[pixel:p{$1,$2}]" info:; }
# The board picture's top-left pixel is the first pixel of the table colour in the window.
read -r bx by < <(convert board.png txt:- | awk -F'[ ,:]+' '/#008000/ {print $1, $2; exit}')
[ -n "${bx:-}" ] || { echo "no board in the window"; exit 1; }
check() {
  local name=$1 x=$2 y=$3 want=$4 got
  got=$(pixel $((bx + x)) $((by + y)))
  [ "$got" = "$want" ] || { echo "$name at ($x, $y): $got, expected $want"; exit 1; }
  echo "$name at ($x, $y): $got"
}
check "dark square" 90 170 "srgb(0,0,0)"
check "light square" 130 170 "srgb(128,128,0)"
check "disk of side 0" 90 90 "srgb(255,0,0)"
check "disk of side 1" 370 370 "srgb(0,0,255)"
cp options.png "$shot"
echo "the packaged game starts with its icon and paints the board; screenshot in $shot"
