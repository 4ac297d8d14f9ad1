#!/usr/bin/env bash
# Starts the real game in a virtual X display on a settings file and leaves by
# Game > Exit touching nothing, so that the file must come back as the game
# understood it.
#   unticked: a whole file with "Random first turn" unticked is written back
#             byte for byte.
#   short:    a file that ends after the names sets what it holds; the board is
#             drawn in the default colours, the window stands at its default
#             place, and the file is written back whole with those defaults.
# Usage: settings_window.sh unticked|short GAME [FOLDER to keep the screenshot in]
set -euo pipefail
if [ -z "${SETTINGS_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" env SETTINGS_DISPLAY=1 "$0" "$@"
fi
case=$1
game=$(realpath "$2")
keep=${3:+$(realpath "$3")}
work=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
names='3 Random\r\n0 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n-2 CompType1\r\nAnn\r\n0 Comp1\r\n1 CompType1\r\nBob\r\n'
case $case in
  unticked)
    printf "${names}"'32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n100 Position\r\n80\r\n' > tarvik.cfg
    cp tarvik.cfg expected.cfg
    ;;
  short)
    printf "$names" > tarvik.cfg
    printf "${names}"'32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n122 Position\r\n174\r\n' > expected.cfg
    ;;
  *) echo "unknown case $case"; exit 2 ;;
esac

"$game" & pid=$!
window=
for _ in $(seq 50); do
  sleep 0.2
  window=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Form1$' 2>/dev/null | head -1) && [ -n "$window" ] && break
done
[ -n "$window" ] || { echo "no window"; exit 1; }
sleep 1
import -window root screen.png
[ -z "$keep" ] || cp screen.png "$keep/settings-$case.png"

if [ "$case" = short ]; then
  # The board picture's top-left pixel is the first pixel of the table colour on the screen.
  read -r bx by < <(convert screen.png txt:- | awk -F'[ ,:]+' '/#008000/ {print $1, $2; exit}') || true
  [ -n "${bx:-}" ] || { echo "no table colour anywhere on the screen: the board is not in its default colours"; exit 1; }
  pixel() { convert screen.png -format "%[pixel:p{$1,$2}]" info:; }
  check() {
    local name=$1 x=$2 y=$3 want=$4 got
    got=$(pixel $((bx + x)) $((by + y)))
    [ "$got" = "$want" ] || { echo "$name at ($x, $y): $got, expected $want"; exit 1; }
    echo "$name at ($x, $y): $got"
  }
  check "table" 20 200 "srgb(0,128,0)"
  check "light square" 130 170 "srgb(128,128,0)"
  check "disk of side 0" 90 90 "srgb(255,0,0)"
  check "disk of side 1" 370 370 "srgb(0,0,255)"
fi

xdotool windowfocus --sync "$window"
xdotool key alt+g
sleep 0.5
xdotool key x
for _ in $(seq 25); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then echo "the game did not exit"; exit 1; fi
pid=

if ! cmp -s tarvik.cfg expected.cfg; then
  echo "Exit wrote:"
  cat -A tarvik.cfg
  echo "expected:"
  cat -A expected.cfg
  exit 1
fi
echo "$case: the settings came back as the game read them"
