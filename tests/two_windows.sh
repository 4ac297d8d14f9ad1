#!/usr/bin/env bash
# Starts two games in one folder in a virtual X display. The second ticks
# "Random for comp only" and leaves, then the first leaves unchanged: both run
# side by side, and the settings file holds whole what the last one closed had.
# Usage: two_windows.sh GAME
set -euo pipefail
game=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
stored='0 Random\r\n0 Rnd for comp\r\n1 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nPlayer1\r\n0 Comp1\r\n0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n100 Position\r\n80\r\n'
printf "$stored" > tarvik.cfg
printf "$stored" > first.cfg
printf "$stored" | sed '2s/^0/1/' > second.cfg
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -e
  start() {  # starts a game and prints its pid and window
    "$0" >/dev/null 2>&1 & local pid=$! window=
    for _ in $(seq 50); do
      sleep 0.2
      window=$(xdotool search --all --onlyvisible --pid $pid --name "^Form1\$" 2>/dev/null | head -1) && [ -n "$window" ] && break
    done
    [ -n "$window" ] || { echo "no window"; exit 1; }
    echo "$pid $window"
  }
  leave() {  # Game > Exit, and waits for the game to end
    xdotool windowfocus --sync "$2"
    xdotool key alt+g
    sleep 0.5
    xdotool key x
    for _ in $(seq 25); do kill -0 $1 2>/dev/null || return 0; sleep 0.2; done
    echo "the game did not exit"; exit 1
  }
  read -r pid1 window1 < <(start)
  read -r pid2 window2 < <(start)
  sleep 1
  xdotool windowfocus --sync "$window2"
  xdotool key alt+o
  sleep 0.5
  xdotool key o
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$window2")"
  # The options panel stands at 528 in the client area, under the menu bar; its first box at (8, 72).
  xdotool mousemove $((X + 528 + 20)) $((Y + HEIGHT - 461 + 80)) click 1
  sleep 0.5
  leave $pid2 "$window2"
  cp tarvik.cfg after-second.cfg
  kill -0 $pid1 || { echo "the first game ended with the second"; exit 1; }
  leave $pid1 "$window1"' "$game"
cmp after-second.cfg second.cfg || { echo "the second window wrote:"; cat -A after-second.cfg; exit 1; }
cmp tarvik.cfg first.cfg || { echo "the first window, closed last, wrote:"; cat -A tarvik.cfg; exit 1; }
echo "two windows in one folder: each wrote its settings whole, the last one closed kept"
