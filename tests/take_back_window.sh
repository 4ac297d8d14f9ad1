#!/usr/bin/env bash
# Starts the real game in a virtual X display against the computer, plays a shot
# with the mouse, takes it back with Ctrl+Z and checks that the client area
# (turn panel, bar and board) is pixel for pixel what it was before the shot;
# then asks for a hint with Ctrl+H and checks that an arrow appears.
# Usage: take_back_window.sh GAME [LEVEL of the computer, -1 by default] [FOLDER to keep the screenshots in]
# Level 5 thinks on a thread of its own while the window goes on.
set -euo pipefail
if [ -z "${TAKE_BACK_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env TAKE_BACK_DISPLAY=1 "$0" "$@"
fi
game=$(realpath "$1")
level=${2:--1}
keep=${3:+$(realpath "$3")}
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
# Side 0 is the computer at the level, side 1 (the bottom line) a person; either may shoot first.
printf '0 Random\r\n0 Rnd for comp\r\n0 Rnd first turn\r\n1 Comp1\r\n%s CompType1\r\nPlayer1\r\n0 Comp1\r\n0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n100 Position\r\n100\r\n' "$level" > tarvik.cfg
"$game" & pid=$!
window=
for _ in $(seq 50); do
  sleep 0.2
  window=$(xdotool search --name '^Form1$' 2>/dev/null | head -1) && [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 1
xdotool windowfocus --sync "$window"

# The board picture's top-left pixel is the first pixel of the table colour on
# the screen; the window stays where it is.
import -window root start.png
read -r bx by < <(convert start.png txt:- | awk -F'[ ,:]+' '/#008000/ {print $1, $2; exit}')
[ -n "${bx:-}" ] || { echo "no board on the screen"; exit 1; }
# The client area, whose left edge lies 64 px left of the board.
screenshot() {
  import -window root "$1-screen.png"
  convert "$1-screen.png" -crop "525x461+$((bx - 64))+$by" +repage "$1.png"
}
differing() { compare -metric AE "$1.png" "$2.png" null: 2>&1 || true; }
# Waits until the person (blue) is to move and the client area has stopped changing.
wait_for_rest() {
  screenshot "$1"
  for _ in $(seq 30); do
    sleep 0.5
    cp "$1.png" previous.png
    screenshot "$1"
    [ "$(convert "$1.png" -format '%[pixel:p{8,8}]' info:)" = "srgb(0,0,255)" ] &&
      [ "$(differing previous "$1")" = 0 ] && return
  done
  echo "$1: the game did not come to rest with the person to move"
  exit 1
}

wait_for_rest before
# Disk 12 rests at (210, 370) on the board: released 50 px below, it flies up at disk 4.
xdotool mousemove $((bx + 210)) $((by + 370)) mousedown 1
xdotool mousemove $((bx + 210)) $((by + 395))
xdotool mousemove $((bx + 210)) $((by + 420)) mouseup 1
wait_for_rest shot  # after the computer's reply
xdotool key --window "$window" ctrl+z
sleep 0.5
screenshot back
xdotool key --window "$window" ctrl+h
sleep 4
screenshot hint
[ -z "$keep" ] || cp ./*.png "$keep"/

shot=$(differing before shot) back=$(differing before back) hint=$(differing back hint)
echo "pixels changed by the shot: $shot; left changed after taking it back: $back; changed by the hint: $hint"
[ "$shot" != 0 ] || { echo "the shot changed nothing"; exit 1; }
[ "$back" = 0 ] || { echo "taking back did not restore the window"; exit 1; }
[ "$hint" != 0 ] || { echo "no hint arrow"; exit 1; }
echo "shot taken back, hint shown"
