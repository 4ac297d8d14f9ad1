#!/usr/bin/env bash
# Starts the real game in a virtual X display, opens the options panel through
# the menu's access keys, checks the panel on a screenshot, pauses with Ctrl+P
# (the Game menu then shows the pause checked) and leaves with Game > Exit,
# which must write the settings file.
# Usage: options_window.sh GAME [SCREENSHOT]
set -euo pipefail
game=$(realpath "$1")
shot=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '0 Random\r\n0 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nPlayer1\r\n0 Comp1\r\n0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n100 Position\r\n80\r\n' > tarvik.cfg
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
  xdotool windowfocus --sync "$window"
  xwininfo -id "$window" | awk "/Width|Height/ {print}" > closed-size.txt
  xdotool key --window "$window" alt+o
  sleep 0.5
  xdotool key o
  sleep 1
  xwininfo -id "$window" | awk "/Width|Height/ {print}" > open-size.txt
  import -window root screen.png
  xdotool key --window "$window" alt+g
  sleep 0.5
  import -window root menu-running.png
  xdotool key Escape
  sleep 0.3
  xdotool key --window "$window" ctrl+p
  sleep 0.3
  xdotool key --window "$window" alt+g
  sleep 0.5
  import -window root menu-paused.png
  xdotool key x
  for _ in $(seq 25); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then echo "the game did not exit"; kill $pid; exit 1; fi' "$game"
[ -z "$shot" ] || cp screen.png "$shot"
width() { awk '/Width/ {print $2}' "$1"; }
echo "window width: $(width closed-size.txt) with the panel hidden, $(width open-size.txt) shown"
[ "$(width closed-size.txt)" = 525 ] || { echo "expected 525"; exit 1; }
[ "$(width open-size.txt)" = 777 ] || { echo "expected 777"; exit 1; }
pixel() { convert screen.png -format "%[pixel:p{$1,$2}]" info:; }
# The board's top-left pixel is the first pixel of the table colour on the screen.
read -r bx by < <(convert screen.png txt:- | awk -F'[ ,:]+' '/#008000/ {print $1, $2; exit}')
[ -n "${bx:-}" ] || { echo "no board on the screen"; exit 1; }
# The panel lies 464 px right of the board (528 - 64); its colour panels show their colours.
check() {
  local name=$1 x=$2 y=$3 want=$4 got
  got=$(pixel $((bx + 464 + x)) $((by + y)))
  [ "$got" = "$want" ] || { echo "$name at panel ($x, $y): $got, expected $want"; exit 1; }
  echo "$name at panel ($x, $y): $got"
}
check "Table color" 12 260 "srgb(0,128,0)"
check "Light squares color" 12 292 "srgb(128,128,0)"
check "Dark squares color" 12 324 "srgb(0,0,0)"
check "Player1 color" 12 356 "srgb(255,0,0)"
check "Player2 color" 12 388 "srgb(0,0,255)"
# With the game held still by the panel, the pause's check mark is all that
# differs between the Game menu before and after Ctrl+P.
changed=$(compare -metric AE menu-running.png menu-paused.png null: 2>&1 || true)
[ "${changed%% *}" -gt 0 ] 2>/dev/null || { echo "Ctrl+P left the Game menu unchanged ($changed)"; exit 1; }
echo "Ctrl+P checked the pause: $changed pixels of the menu changed"
grep -q $'^100 Position\r$' tarvik.cfg || { echo "Exit wrote no settings:"; cat -A tarvik.cfg; exit 1; }
echo "options panel shown, settings written on exit"
