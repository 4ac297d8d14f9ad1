#!/usr/bin/env bash
# Starts the real game in a virtual X display and double-clicks with each mouse
# button on an empty square of the board and on the options panel's "Table
# color": only the primary (left) button's double click opens a dialog, the
# save dialog on the board and the colour dialog on the panel.
# Usage: double_click_window.sh GAME [FOLDER to keep the screenshots in]
set -euo pipefail
if [ -z "${DOUBLE_CLICK_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env DOUBLE_CLICK_DISPLAY=1 "$0" "$@"
fi
game=$(realpath "$1")
keep=${2:+$(realpath "$2")}
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
printf '0 Random\r\n0 Rnd for comp\r\n1 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nPlayer1\r\n0 Comp1\r\n0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n100 Position\r\n80\r\n' > tarvik.cfg

"$game" & pid=$!
window=
for _ in $(seq 50); do
  sleep 0.2
  window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Form1$' 2>/dev/null | head -1) && [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 1
xdotool windowfocus --sync "$window"
import -window root start.png
# The board picture's top-left pixel is the first pixel of the table colour on the screen.
read -r bx by < <(convert start.png txt:- | awk -F'[ ,:]+' '/#008000/ {print $1, $2; exit}') || true
[ -n "${bx:-}" ] || { echo "no board on the screen"; exit 1; }

# The game's windows besides the main one: a dialog, when one stands open.
dialogs() { xdotool search --all --onlyvisible --pid "$pid" --name '' 2>/dev/null | grep -vx "$window" || true; }
# Double-clicks with `button` at (x, y) on the screen; prints how many dialogs
# stand open once one has appeared, or after three seconds.
double_click() {
  xdotool mousemove "$2" "$3" click --repeat 2 --delay 60 "$1"
  local open=0
  for _ in $(seq 10); do
    sleep 0.3
    open=$(dialogs | wc -l)
    [ "$open" = 0 ] || break
  done
  echo "$open"
}
expect() {
  local what=$1 button=$2 x=$3 y=$4 want=$5 got
  got=$(double_click "$button" "$x" "$y")
  echo "$what, button $button: $got dialog(s) open"
  if [ "$got" != "$want" ]; then
    [ -z "$keep" ] || import -window root "$keep/failure.png"
    echo "expected $want"
    exit 1
  fi
  if [ "$got" != 0 ]; then
    [ -z "$keep" ] || import -window root "$keep/dialog-$what.png"
    xdotool windowfocus --sync "$(dialogs | tail -1)" key Escape
    sleep 0.5
    [ -z "$(dialogs)" ] || { echo "the dialog did not close"; exit 1; }
    xdotool windowfocus --sync "$window"
  fi
}

# The middle of the board: no disk stands there at the start of a match.
for button in 3 2; do expect board "$button" $((bx + 230)) $((by + 230)) 0; done
expect board 1 $((bx + 230)) $((by + 230)) 1

xdotool key alt+o
sleep 0.5
xdotool key o
sleep 1
# "Table color" lies at (8, 256) in the options panel, 464 px right of the board (528 - 64).
px=$((bx + 464 + 12)) py=$((by + 268))
import -window root panel.png
[ -z "$keep" ] || cp panel.png "$keep/"
[ "$(convert panel.png -format "%[pixel:p{$px,$py}]" info:)" = "srgb(0,128,0)" ] ||
  { echo "no options panel with its table colour"; exit 1; }
for button in 3 2; do expect table-color "$button" "$px" "$py" 0; done
expect table-color 1 "$px" "$py" 1

xdotool windowfocus --sync "$window" key alt+g
sleep 0.5
xdotool key x
for _ in $(seq 25); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then echo "the game did not exit"; exit 1; fi
pid=
echo "only the left button's double click opened the save and colour dialogs"
