#!/usr/bin/env bash
# Starts the real game in a virtual X display, takes a screenshot of the screen
# and checks that the board is drawn: a dark square, a light square, the table
# and a disk of each side at their places.
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The window's place comes from the settings file: put it at a known spot.
printf '0 Random\r\n0 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nPlayer1\r\n0 Comp1\r\n0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n100 Position\r\n100\r\n' > tarvik.cfg
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$0" & pid=$!
  for _ in $(seq 50); do
    sleep 0.2
    xwininfo -root -tree 2>/dev/null | grep -q "\"Form1\"" && break
  done
  sleep 1
  import -window root screen.png
  kill $pid' "$game"
pixel() { convert screen.png -format "%[pixel:p{$1,$2}]" info:; }
# The board picture's top-left pixel is the first pixel of the table colour on the screen.
read -r origin_x origin_y < <(convert screen.png txt:- | awk -F'[ ,:]+' '/#008000/ {print $1, $2; exit}')
[ -n "${origin_x:-}" ] || { echo "no table colour anywhere on the screen"; exit 1; }
check() {
  local name=$1 x=$2 y=$3 want=$4
  local got
  got=$(pixel $((origin_x + x)) $((origin_y + y)))
  if [ "$got" != "$want" ]; then echo "$name at ($x, $y): $got, expected $want"; exit 1; fi
  echo "$name at ($x, $y): $got"
}
check "table" 20 200 "srgb(0,128,0)"
check "dark square" 90 170 "srgb(0,0,0)"
check "light square" 130 170 "srgb(128,128,0)"
check "light margin" 67 200 "srgb(128,128,0)"
check "disk of side 0" 90 90 "srgb(255,0,0)"
check "disk of side 1" 370 370 "srgb(0,0,255)"
echo "board drawn"
