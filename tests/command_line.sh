#!/usr/bin/env bash
# The game's command line needs no display: help, version and an argument error
# answer with nothing to show the window on.
set -u
game=$1
fail=0
# expected status, a text the output must hold, the arguments
check() {
  local want=$1 text=$2
  shift 2
  local out status
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$game" "$@" 2>&1)
  status=$?
  if [ "$status" != "$want" ] || [[ "$out" != *"$text"* ]]; then
    echo "diskbattle $*: status $status, expected $want with \"$text\"; it printed: $out"
    fail=1
  fi
}
check 0 "Usage: diskbattle" --help
check 0 "Usage: diskbattle" -h
check 0 "diskbattle " --version
check 2 'unexpected argument "--bogus"' --bogus
check 2 'unexpected argument "extra"' -platform offscreen extra
check 2 'unexpected argument "-x"' --style=Fusion -x
exit $fail
